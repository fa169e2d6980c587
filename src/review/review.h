// The review of the last check run's pairs and the recall of the marks the
// program set, on the data table the session has open (work area 9).
//
// The review shows one kept pair at a time with every field of both
// records side by side and takes one key per decision: D same, mark the
// second record deleted; O same, mark the first instead; N not the same;
// S skip. U takes back the last decision (its mark included), M unmarks a
// record of the pair, F4 opens the recall. Each decision is synced to the
// decisions table before its mark is journalled and then set.
//
// Order of writes, so that a kill at any moment loses at most the decision
// being made: the decision (synced), the journal row (synced), the mark
// (synced with the header date). Taking a mark back: the decision blanked,
// the mark cleared (synced), the journal row RECALLED, so that a kill
// leaves at worst a row whose mark is gone, never a mark no row covers.
// RepairMarks, at start-up, finishes what a kill left half done.
#ifndef TWIN_REVIEW_REVIEW_H_
#define TWIN_REVIEW_REVIEW_H_

#include "app/app.h"

namespace twin {

// The review of the current table's last check run (F3 at the main menu,
// R at the end-of-check box).
void ReviewPairs(App& app);

// "Recall marks" (F4): the check runs and reviews of the current table that
// set marks, and the recall of the chosen one's marks after a confirmation.
void RecallMarks(App& app);

// Puts the marks journal and the decisions in step with the data table
// after a program that was killed: a journal row whose mark is not on the
// table is RECALLED, and a D or O decision in force on unchanged records
// whose mark is missing has it journalled and set. Says nothing when all
// is in step; a table it cannot write is left as it is.
void RepairMarks(App& app);

}  // namespace twin

#endif  // TWIN_REVIEW_REVIEW_H_
