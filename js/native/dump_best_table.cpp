// Writes best's table object (its step and coefficients) as it lies in
// memory to standard output: the data file that the WebAssembly module gets
// copied into its empty table. Both are little-endian with the same layout.
#include <cstdio>

#include "sinc/tables/coeff_table.h"

int main() {
    static_assert(sizeof best_table == 4 + 4 * BEST_TABLE_LEN, "no padding in the table object");
    if (std::fwrite(&best_table, sizeof best_table, 1, stdout) != 1 || std::fflush(stdout) != 0) {
        std::perror("dump_best_table");
        return 1;
    }
    return 0;
}
