#pragma once
// What the host's application library (a shared library) exports.
#define KVOAPP_API __attribute__((visibility("default")))
