#pragma once
// Permission catalogues and the access authority.
namespace tovrik::context {

struct AccessAuthority {};

AccessAuthority build_access_authority();

}  // namespace tovrik::context
