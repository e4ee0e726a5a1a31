#pragma once
// The rules that decide whether the caller may go on: area levels, the daily allowances, the
// per-run allowance and the limits file.
namespace tardex {

struct Session;

void PrepareDownloadLimits(Session& s);
void CheckDailyAllowance(Session& s);
// True when the caller may enter; otherwise the refusal was shown and the menu comes next.
bool CheckAreaAccess(Session& s, float required_level);
void CheckRequestAllowance(Session& s);

constexpr int kMaxLimitRows = 11;

}  // namespace tardex
