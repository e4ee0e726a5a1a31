#include "door/catalogue/file_request.hpp"

#include "door/download/eligibility.hpp"

namespace tardex {

// Provisional until the catalogue search lands: the allowance check, then back to the menu.
Next FileRequest(Session& s) {
  CheckRequestAllowance(s);
  return Next::MainMenu;
}

}  // namespace tardex
