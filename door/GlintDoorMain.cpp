// glintdoor: the Glintra gallery door.
#include "Door.h"
#include "Gallery.h"

int main(int argc, char** argv) { return glintra::RunDoor(argc, argv, glintra::GalleryMain); }
