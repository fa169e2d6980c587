/*
 * DiskHost makes one forwarding host on its first call and hands every caller that object.
 */
#include "support/forwarding_host.h"

namespace twin {
namespace {

class NoSyncHost : public ForwardingHost {
 public:
  using ForwardingHost::ForwardingHost;
  int Sync(int fd) override {
    (void)fd;
    return 0;
  }
};

}  // namespace

Host* DiskHost() {
  static NoSyncHost host(RealHost());
  return &host;
}

}  // namespace twin
