#pragma once
// Settings of the build, passed in by src/shell/CMakeLists.txt.
#ifndef TOLMO_VERSION
#error "TOLMO_VERSION must be defined by the build"
#endif
#ifndef TOLMO_APP_ID
#error "TOLMO_APP_ID must be defined by the build"
#endif
#ifndef TOLMO_UPDATER_ENDPOINT
#error "TOLMO_UPDATER_ENDPOINT must be defined by the build"
#endif
#ifndef TOLMO_UPDATER_PUBKEY
#error "TOLMO_UPDATER_PUBKEY must be defined by the build"
#endif
#ifndef TOLMO_AUTHORS
#error "TOLMO_AUTHORS must be defined by the build"
#endif
