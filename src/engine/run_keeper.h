// What a check run hands on besides its reports: every classified pair,
// and the deletion marks it is about to set, so that they can be kept for
// a later review and recalled. The engine knows nothing of how they are
// kept; the caller of the run gives a RunKeeper in its settings.
#ifndef TWIN_ENGINE_RUN_KEEPER_H_
#define TWIN_ENGINE_RUN_KEEPER_H_

#include <cstdint>
#include <span>
#include <string>

#include "app/app.h"
#include "engine/core/compare.h"

namespace twin {

struct CheckRun;

// One classified pair of a run, in the order of the listing.
struct ClassifiedPair {
  uint32_t rec_1 = 0;  // the original
  uint32_t rec_2 = 0;  // the duplicate
  DupeLevel level = DupeLevel::kNone;
  int64_t hits = 0;
  int pass = 1;
  // The pair's group: the smallest record number of its chain of pairs;
  // 0 when the pairs chain in the order they come (the duplicate of one is
  // the original of the next) and the keeper works the groups out.
  uint32_t group = 0;
};

class RunKeeper {
 public:
  virtual ~RunKeeper() = default;
  // The run starts, its plan read: the decisions made on its table in
  // review are looked up.
  virtual void Start(App& app, const CheckRun& run) = 0;
  // Whether a decision made in review on the run's table is on record (the
  // pairs file then has its decision column); known from Start on.
  virtual bool HasDecisions() const = 0;
  // The decision in force on the pair of these two records (in either
  // order), when neither record changed since it was made: 'D', 'O' or
  // 'N'; 0 when there is none.
  virtual char DecisionOn(App& app, uint32_t rec_1, uint32_t rec_2) = 0;
  // The walk begins; the run's history record and its second stage are
  // written.
  virtual void Begin(App& app, const CheckRun& run) = 0;
  // Every classified pair, in order.
  virtual void Keep(const ClassifiedPair& pair) = 0;
  // The marks about to be set on these records: written down for good
  // before any of them is set. False when they could not be (nothing may
  // be marked then); *why says why, in a line for the user.
  virtual bool JournalMarks(App& app, std::span<const uint32_t> recnos, std::string* why) = 0;
  // The run ended, complete or stopped, and its marks are on the table.
  virtual void End(App& app, const CheckRun& run) = 0;
};

}  // namespace twin

#endif  // TWIN_ENGINE_RUN_KEEPER_H_
