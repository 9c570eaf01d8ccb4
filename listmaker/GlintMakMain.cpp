#include "ListMaker.h"

int main() { return glintra::ListMakerMain(); }
