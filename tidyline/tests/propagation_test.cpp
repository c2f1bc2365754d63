#include "tidyline/tests/support.h"
