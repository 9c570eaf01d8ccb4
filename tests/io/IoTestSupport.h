// Scratch directories and forked children for the io tests.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "RunInChild.h"
#include "TempDir.h"

namespace glintra {

using test::FileBytes;
using test::RunAsNobody;
using test::RunInChild;
using test::TempDir;

}  // namespace glintra
