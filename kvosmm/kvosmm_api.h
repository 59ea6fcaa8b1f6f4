#pragma once
// Export macros of the sheet-metal feature library libkvosmm.so (built with
// hidden visibility). A feature class is exported whole, as the host's
// extension libraries export theirs, so that other modules reach its class
// record, virtual table and type; its members that are this library's own
// carry KVOSMM_LOCAL. Plain records export member by member.
#define KVOSMM_API __attribute__((visibility("default")))
#define KVOSMM_LOCAL __attribute__((visibility("hidden")))
