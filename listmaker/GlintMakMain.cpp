#include "GlintMakOptions.h"
#include "ListMaker.h"

int main(int argc, char** argv) {
  if (std::optional<int> done = glintra::RunGlintMakOptions(argc, argv)) return *done;
  return glintra::ListMakerMain();
}
