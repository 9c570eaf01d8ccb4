#include "DosFile.h"
#include "GlintMakOptions.h"
#include "ListMaker.h"

int main(int argc, char** argv) {
  // A file-size limit fails a write with "disk full" instead of ending the program.
  glintra::IgnoreFileSizeSignal();
  if (std::optional<int> done = glintra::RunGlintMakOptions(argc, argv)) return *done;
  return glintra::ListMakerMain();
}
