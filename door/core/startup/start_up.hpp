#pragma once
// The steps of start-up that belong to the spine: the caller file, the catalogues the search
// expects, the areas the caller's level keeps closed and the caller's numbers. The session flow
// runs them in order.
#include <string>

namespace tardex {

struct Session;
struct CallerValues;

void ReadCallerInfo(CallerValues& values, const std::string& path);
// A missing catalogue is created empty, so that a search finds nothing rather than failing; one
// the folder cannot take is marked absent in the session and searched as empty.
void EnsureCatalogues(Session& s);
// The caller's level and each area's, taken once; an area above the caller's level is renamed.
void MarkClosedAreas(CallerValues& values);
// The caller's numbers, each taken once: the user number as the call's ledger row is begun, the
// counts once the day's counts and the level's limits are in (CallerCounts).
void TakeUserNumber(CallerValues& values);
void TakeCallerCounts(CallerValues& values);

}  // namespace tardex
