#pragma once
// What the host's user-interface library (a shared library) exports.
#define KVOUI_API __attribute__((visibility("default")))
