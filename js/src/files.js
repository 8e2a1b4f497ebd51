// The package's own files (the modules, best's table): read from disk under
// Node, fetched elsewhere.
const underNode = typeof process === 'object' && typeof process.versions?.node === 'string';

export async function readPackageFile(url) {
  if (underNode && url.protocol === 'file:') {
    const { readFile } = await import('node:fs/promises');
    return readFile(url);
  }
  const response = await fetch(url);
  if (!response.ok)
    throw new Error(`cannot load ${url}: ${response.status} ${response.statusText}`);
  return new Uint8Array(await response.arrayBuffer());
}
