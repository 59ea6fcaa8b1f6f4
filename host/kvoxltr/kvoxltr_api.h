#pragma once
// What the translator framework's base library (a shared library, one copy in
// the process for the host and every add-in) exports.

#define KVOXLTR_API __attribute__((visibility("default")))
