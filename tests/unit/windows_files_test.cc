// Loading and saving on Windows file systems: code-page paths, line ends, the safe
// replacement of a file, read-only files and folders in the way.
#include <gtest/gtest.h>
