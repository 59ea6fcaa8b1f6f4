#pragma once
// What the host's feature framework (a shared library: one feature history,
// one set of class records in the process) exports.

#define KVOMOD_API __attribute__((visibility("default")))
