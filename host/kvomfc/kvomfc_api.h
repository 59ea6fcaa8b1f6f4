#pragma once
// What the host's MFC-extension library (a shared library) exports.

#define KVOMFC_API __attribute__((visibility("default")))
