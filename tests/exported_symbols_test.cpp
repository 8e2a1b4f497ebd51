// Reads the dynamic symbol table of the built shared library: exactly the
// public functions are exported, each as the default version of its node.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

struct Export {
    std::string name;
    // Empty when the symbol's version index matches no node in the table.
    std::string node;
    bool is_function = false;
    bool is_default = false;
};

// One entry of the version definition section. The base entry stands for the library file itself
// and is no version that a function is bound to.
struct VersionNode {
    std::string name;
    bool is_base = false;
    int parents = 0;
};

struct DynamicTable {
    std::vector<Export> exports;
    // Keyed by the index stored in the definition, the same number that the version entry of each
    // symbol refers to.
    std::map<int, VersionNode> nodes;
    std::string soname;
};

// Reads the tables in place by casting into the file's bytes, so the file must have the host's
// byte order and still have its section headers. The four types select the 32-bit or 64-bit
// layout. Names are copied into strings, so the result does not depend on the buffer afterwards.
template <class Ehdr, class Shdr, class Sym, class Dyn>
DynamicTable read_table(const std::vector<char> &file) {
    DynamicTable out;
    // Turns a file offset into a pointer. Section offsets, not load addresses, go in here, because
    // the library is read as a plain file and not mapped.
    auto at = [&](std::size_t offset) { return file.data() + offset; };
    const auto *eh = reinterpret_cast<const Ehdr *>(at(0));
    const auto *sections = reinterpret_cast<const Shdr *>(at(eh->e_shoff));
    const Shdr *dynsym = nullptr, *versym = nullptr, *verdef = nullptr, *dynamic = nullptr;
    for (int i = 0; i < eh->e_shnum; ++i) {
        switch (sections[i].sh_type) {
        case SHT_DYNSYM: dynsym = &sections[i]; break;
        case SHT_GNU_versym: versym = &sections[i]; break;
        case SHT_GNU_verdef: verdef = &sections[i]; break;
        case SHT_DYNAMIC: dynamic = &sections[i]; break;
        default: break;
        }
    }
    // Without symbols or versions there is nothing to compare. The empty table returned here is
    // what the first test's ASSERT_FALSE reports.
    if (dynsym == nullptr || versym == nullptr || verdef == nullptr)
        return out;
    // sh_link of the symbol section is the index of its string table. The version names and the
    // soname are looked up in that same table.
    const char *strings = at(sections[dynsym->sh_link].sh_offset);

    const char *vd = at(verdef->sh_offset);
    // For this section sh_info holds the number of definitions, which bounds the walk.
    for (unsigned i = 0; i < verdef->sh_info; ++i) {
        const auto *def = reinterpret_cast<const Elf32_Verdef *>(vd);  // same layout in both classes
        const auto *aux = reinterpret_cast<const Elf32_Verdaux *>(vd + def->vd_aux);
        // The first auxiliary entry names the node itself and further ones name its parents, so a
        // count of 1 means no parents and 3 would mean two.
        VersionNode node{strings + aux->vda_name, (def->vd_flags & VER_FLG_BASE) != 0, def->vd_cnt - 1};
        out.nodes[def->vd_ndx] = node;
        // vd_next is a distance in bytes from this definition, not an index, which is why vd is a
        // char pointer.
        vd += def->vd_next;
    }
    if (dynamic != nullptr) {
        const auto *d = reinterpret_cast<const Dyn *>(at(dynamic->sh_offset));
        for (std::size_t i = 0; i < dynamic->sh_size / sizeof(Dyn); ++i)
            if (d[i].d_tag == DT_SONAME)
                out.soname = strings + d[i].d_un.d_val;
    }

    const auto *syms = reinterpret_cast<const Sym *>(at(dynsym->sh_offset));
    // Runs parallel to the symbol table: versions[i] belongs to syms[i], so both must be read with
    // the same index.
    const auto *versions = reinterpret_cast<const Elf32_Half *>(at(versym->sh_offset));
    const std::size_t count = dynsym->sh_size / sizeof(Sym);
    // Entry 0 of an ELF symbol table is a reserved null symbol.
    for (std::size_t i = 1; i < count; ++i) {
        const Sym &s = syms[i];
        // Arm linkers also list local section symbols here; they bind nothing.
        if (s.st_shndx == SHN_UNDEF || (s.st_info >> 4) == STB_LOCAL)
            continue;
        const int type = s.st_info & 0xf;
        // The low 15 bits are the node index and the top bit marks a hidden, non-default version:
        // 0x8003 would be node 3, hidden.
        const int version = versions[i] & 0x7fff;
        std::string name = strings + s.st_name;
        // The linker defines each node's name as an absolute symbol.
        if (s.st_shndx == SHN_ABS && out.nodes.count(version) && out.nodes[version].name == name)
            continue;
        Export e;
        e.name = name;
        // The lookup is guarded by count() because operator[] would insert an empty node, which
        // the second test would then find among the library's own.
        e.node = out.nodes.count(version) ? out.nodes[version].name : "";
        e.is_function = type == STT_FUNC;
        e.is_default = (versions[i] & 0x8000) == 0;
        out.exports.push_back(e);
    }
    return out;
}

DynamicTable read_shared_library(const char *path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened leaves the vector empty. The size is tested first so that the
    // magic number and the class byte are within the data.
    if (file.size() < EI_NIDENT || std::memcmp(file.data(), ELFMAG, SELFMAG) != 0)
        return {};
    if (file[EI_CLASS] == ELFCLASS64)
        return read_table<Elf64_Ehdr, Elf64_Shdr, Elf64_Sym, Elf64_Dyn>(file);
    // Any class byte other than the 64-bit one is read with the 32-bit layout.
    return read_table<Elf32_Ehdr, Elf32_Shdr, Elf32_Sym, Elf32_Dyn>(file);
}

// Function name to version node. The test compares the whole map, so a missing function, an extra
// one and one in the wrong node all fail; a new public function needs an entry here.
const std::map<std::string, std::string> expected_exports = {
    {"src_new", "quilvane.so.0.0"},
    {"src_process", "quilvane.so.0.0"},
    {"src_get_name", "quilvane.so.0.0"},
    {"src_strerror", "quilvane.so.0.0"},
    {"src_reset", "quilvane.so.0.0"},
    {"src_delete", "quilvane.so.0.0"},
    {"src_set_ratio", "quilvane.so.0.0"},
    {"src_get_version", "quilvane.so.0.0"},
    {"src_is_valid_ratio", "quilvane.so.0.0"},
    {"src_simple", "quilvane.so.0.0"},
    {"src_get_description", "quilvane.so.0.0"},
    {"src_error", "quilvane.so.0.0"},
    {"src_callback_new", "quilvane.so.0.1"},
    {"src_callback_read", "quilvane.so.0.1"},
    {"src_get_channels", "quilvane.so.0.1"},
    {"src_short_to_float_array", "quilvane.so.0.1"},
    {"src_float_to_short_array", "quilvane.so.0.1"},
    {"src_int_to_float_array", "quilvane.so.0.1"},
    {"src_float_to_int_array", "quilvane.so.0.1"},
    {"src_clone", "quilvane.so.0.2"},
};

TEST(ExportedSymbols, ExactlyThePublicFunctionsEachAtItsDefaultVersion) {
    const DynamicTable table = read_shared_library(QUILVANE_SHARED_LIBRARY);
    ASSERT_FALSE(table.exports.empty()) << "no versioned dynamic symbols in " << QUILVANE_SHARED_LIBRARY;

    std::map<std::string, std::string> found;
    for (const Export &e : table.exports) {
        EXPECT_TRUE(e.is_function) << e.name << " is exported but is not a function";
        EXPECT_TRUE(e.is_default) << e.name << " is not the default version";
        // The map holds one node per name. If a name were exported under two nodes, the later
        // would replace the earlier, but the hidden one of them would already have failed the
        // default check above.
        found[e.name] = e.node;
    }
    EXPECT_EQ(found, expected_exports);
}

TEST(ExportedSymbols, ThreeIndependentVersionNodesBesideTheSoname) {
    const DynamicTable table = read_shared_library(QUILVANE_SHARED_LIBRARY);
    std::set<std::string> nodes;
    for (const auto &[index, node] : table.nodes) {
        if (node.is_base) {
            // The base definition carries the soname as its name. It is left out of the set so
            // that just the real version nodes are compared below.
            EXPECT_EQ(node.name, table.soname);
            continue;
        }
        // A node with a parent would show a count above 0, so this is what makes the nodes
        // independent of each other.
        EXPECT_EQ(node.parents, 0) << node.name << " inherits from another node";
        nodes.insert(node.name);
    }
#if defined(QUILVANE_ANDROID_ABI)
    // The Android build with a known ABI puts that ABI into the file's own name; other Android
    // builds have no fixed soname checked here.
    EXPECT_EQ(table.soname, std::string("quilvane_") + QUILVANE_ANDROID_ABI + ".so");
#elif !defined(__ANDROID__)
    EXPECT_EQ(table.soname, "libquilvane.so.0");
#endif
    EXPECT_EQ(nodes, (std::set<std::string>{"quilvane.so.0.0", "quilvane.so.0.1", "quilvane.so.0.2"}));
}

}  // namespace
