/*
 * Hands out one host, made on the first DiskHost call, that forwards to the real host but skips
 * syncs.
 */
#include "support/forwarding_host.h"

namespace twin {
namespace {

class NoSyncHost : public ForwardingHost {
 public:
  using ForwardingHost::ForwardingHost;
  Status Sync(int fd) override {
    (void)fd;
    return Status::Ok();
  }
};

}  // namespace

Host* DiskHost() {
  static NoSyncHost host(RealHost());
  return &host;
}

}  // namespace twin
