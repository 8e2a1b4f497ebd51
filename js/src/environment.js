// The two WASI calls the module makes: the library reads QUILVANE_KERNEL
// from its environment, which is empty here unless a test names a path.
export function wasiEnvironment(memoryBytes, variables) {
  const encoded = variables.map((v) => new TextEncoder().encode(`${v}\0`));
  const view = () => new DataView(memoryBytes().buffer);
  return {
    environ_sizes_get(countPtr, sizePtr) {
      view().setUint32(countPtr, encoded.length, true);
      view().setUint32(sizePtr, encoded.reduce((sum, e) => sum + e.length, 0), true);
      return 0;
    },
    environ_get(pointersPtr, bufferPtr) {
      let at = bufferPtr;
      encoded.forEach((e, i) => {
        view().setUint32(pointersPtr + 4 * i, at, true);
        memoryBytes().set(e, at);
        at += e.length;
      });
      return 0;
    },
  };
}
