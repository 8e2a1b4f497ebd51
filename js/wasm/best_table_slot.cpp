// Best's table in the WebAssembly module: the object the sinc converters
// read, with its layout, but empty. The package copies the table's bytes in
// (quilvane-best.bin, the native object dumped as it lies in memory) before
// it lets anyone make a best converter, so that a page using the other
// converters never downloads its 1.36 MB. Nothing in the module writes it
// and the readers see only its declaration, so the copy made from outside
// is what they read.
#include "sinc/tables/coeff_table.h"

constinit const COEFF_TABLE<BEST_TABLE_LEN> best_table = {};

extern "C" {

// Where the loader copies the table, and how many bytes it takes.
void *quilvane_best_table(void) { return const_cast<COEFF_TABLE<BEST_TABLE_LEN> *>(&best_table); }
unsigned long quilvane_best_table_bytes(void) { return sizeof best_table; }

}
