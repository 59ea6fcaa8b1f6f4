#pragma once
// The part document, as far as the host stores and loads a part's model: a
// header with the document version, the model's shared parameters and its
// feature history, each feature written as an object. Loading makes every
// object by its class record and reads it, files the top-level features in
// the model, then gives every loaded object its second pass, as a host does.

#include "kvomod_api.h"

class moModel_c;

class KVOMOD_API moPartDoc_c {
public:
    // Writes `model` to `path` under document version `version` (0: the
    // current one); the records are always the current ones.
    static void store(const char* path, moModel_c& model, int version = 0);
    // Reads `path` into `model`, which must be empty. Raises what the records
    // raise (CArchiveException, CFileException, the save/load exception); the
    // model is then left empty and everything the load made is freed.
    static void load(const char* path, moModel_c& model);
    // The version a document's header carries.
    static int readVersion(const char* path);
};
