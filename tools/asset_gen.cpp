// Build tool: turns the page's built files into the C++ source of the
// embedded asset table.
//   tovrik-asset-gen <folder> <output.cpp> [function-name]
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/asset_table_builder.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: %s <folder> <output.cpp> [function-name]\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  const std::filesystem::path output = argv[2];
  const std::string function_name = argc == 4 ? argv[3] : "embedded_asset_table";
  try {
    const auto files = tovrik::tools::collect_files(folder);
    if (files.empty()) {
      std::fprintf(stderr, "tovrik-asset-gen: no files in %s\n", folder.c_str());
      return 1;
    }
    const auto table = tovrik::tools::build_table(files);
    const std::string source = tovrik::tools::emit_source(table, function_name);
    // Written beside the target and renamed, so a failed run never leaves a
    // half-written table behind.
    const std::filesystem::path temporary = output.string() + ".tmp";
    {
      std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
      out << source;
      if (!out.flush()) throw std::runtime_error("cannot write " + temporary.string());
    }
    std::filesystem::rename(temporary, output);
    for (const auto& entry : table.entries) {
      std::printf("  %-40s %9zu bytes stored\n", entry.key.c_str(), entry.stored.size());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tovrik-asset-gen: %s\n", e.what());
    return 1;
  }
  return 0;
}
