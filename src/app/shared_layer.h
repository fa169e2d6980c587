// The shared-access layer's start and the memory routines.
//
// Layer state: whether a network was found (never on this host: the tables
// of other users are kept out by real file locks instead) and whether the
// stand-alone mode is on. Without a network and without the stand-alone mode
// every open is exclusive, whatever the request says; with either, "SHARED"
// and "EXCLUSIVE" are honoured.
#ifndef TWIN_APP_SHARED_LAYER_H_
#define TWIN_APP_SHARED_LAYER_H_

#include <cstdint>

#include "platform/core/host.h"

namespace twin {

struct SharedLayer {
  bool ready = false;       // N_READY has run
  bool network = false;     // a network was found
  bool standalone = false;  // N_DEBUG(1) switched the stand-alone mode on
  // The session constants that N_READY defines.
  static constexpr int ON = 1, OFF = 0, ALL = 1, CURRENT = 0;
  static constexpr int SHARED = 0, EXCLUSIVE = 1, CANCEL = 2;
  int NETWORK = 0;  // the network code found, 0 for none

  // True when "SHARED" and "EXCLUSIVE" in an open request are honoured.
  bool honours_sharing() const { return network || standalone; }
};

// Starts the layer; true when a network was found.
bool N_READY(SharedLayer& layer);
// Switches the stand-alone mode on (argument 1); possible only without a
// network. True when the mode is on.
bool N_DEBUG(SharedLayer& layer, int on);

// The three figures of the memory box, as counted by the last H_WALK.
struct MemoryFigures {
  int64_t used = 0;
  int64_t free = 0;
};

// Memory compaction step: gives the allocator's free memory back to the
// system. It has no visible effect on the program.
void H_PACK();
// Counts this process's memory: in use is its resident memory, free is the
// memory the host still has available to it.
void H_WALK(Host& host, MemoryFigures& figures);
inline int64_t H_USED_MEM(const MemoryFigures& f) { return f.used; }
inline int64_t H_FREE_MEM(const MemoryFigures& f) { return f.free; }
inline int64_t H_TOT_MEM(const MemoryFigures& f) { return f.used + f.free; }

}  // namespace twin

#endif  // TWIN_APP_SHARED_LAYER_H_
