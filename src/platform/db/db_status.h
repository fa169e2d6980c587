// The table layer's results are the run-time layer's Status; these names
// remain for the parts of the program that still spell them so.
#ifndef TWIN_PLATFORM_DB_DB_STATUS_H_
#define TWIN_PLATFORM_DB_DB_STATUS_H_

#include "platform/core/status.h"

namespace twin {

using DbStatus = Status;
using DbCode = StatusCode;

}  // namespace twin

#endif  // TWIN_PLATFORM_DB_DB_STATUS_H_
