#pragma once

// The class link, which the client is started with and hands on to the installer; the installer
// tells by its scheme that the client started it. Both sides take the spelling from here.
namespace classlink {

// The scheme with its colon, matched without regard to case.
inline constexpr const char kScheme[] = "davadazeda:";
// What follows the scheme in every class link. Scheme and start alone are what the installer gets
// when the client was started without a link.
inline constexpr const char kStart[] = "//start/?";

} // namespace classlink
