/*
 * Builds an access authority by value-initialising the empty struct.
 */
#include "context/permissions.h"

namespace tovrik::context {

AccessAuthority build_access_authority() { return {}; }

}  // namespace tovrik::context
