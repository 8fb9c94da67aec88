#pragma once

// libmdb's header wraps its includes in extern "C", and glib's include C++
// headers of their own when compiled as C++: glib comes first.
#include <glib.h>
#include <mdbtools.h>
