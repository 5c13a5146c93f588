#include "wps/host/shell.h"
