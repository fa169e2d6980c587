#include "app/shared_layer.h"

#include <malloc.h>

namespace twin {

bool N_READY(SharedLayer& layer) {
  // This host has no network redirector to ask; sharing between users and
  // processes is done by file locks, which the stand-alone mode honours.
  layer.ready = true;
  layer.network = false;
  layer.NETWORK = 0;
  return layer.network;
}

bool N_DEBUG(SharedLayer& layer, int on) {
  if (on == 1 && !layer.network) layer.standalone = true;
  return layer.standalone;
}

void H_PACK() { malloc_trim(0); }

void H_WALK(Host& host, MemoryFigures& figures) {
  int64_t resident = 0, available = 0;
  if (!host.MemoryUse(&resident, &available)) resident = available = 0;
  figures.used = resident;
  figures.free = available;
}

}  // namespace twin
