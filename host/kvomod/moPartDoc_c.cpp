#include "moPartDoc_c.h"

#include "moArchiveHelper_c.h"
#include "moModel_c.h"
#include "sgSketch.h"

#include <cstring>
#include <vector>

namespace {
// The document's first eight bytes.
const char doc_magic[8] = {'K', 'V', 'O', 'P', 'A', 'R', 'T', '1'};

void open_file(CFile& file, const char* path, UINT flags)
{
    CFileException error;
    if (!file.Open(path, flags, &error))
        AfxThrowFileException(error.m_cause, error.m_lOsError, path);
}

int read_header(CArchive& ar)
{
    char magic[8];
    ar.Read(magic, sizeof magic);
    if (std::memcmp(magic, doc_magic, sizeof magic) != 0)
        AfxThrowFileException(CFileException::invalidFile, -1);
    int version;
    ar >> version;
    return version;
}

// What no one owns after a load: a feature not filed anywhere (it owns its
// sub-features), a sketch no profile took, and an object whose reading failed
// (never handed over); everything else belongs to one of these or to the
// model. A failed load frees them.
// Every object is judged while all are alive.
std::vector<CObject*> abandoned_objects(const CArchive& ar)
{
    std::vector<CObject*> abandoned;
    for (const CArchive::loaded_object& o : ar.GetLoadedObjects()) {
        CObject* object = o.object;
        if (!object)
            continue;
        bool owned;
        if (object->IsKindOf(RUNTIME_CLASS(moFeature_c)))
            owned = static_cast<moFeature_c*>(object)->getOwner() != nullptr;
        else if (object->IsKindOf(RUNTIME_CLASS(sgSketch)))
            owned = static_cast<sgSketch*>(object)->getOwner() != nullptr;
        else
            owned = o.handedOver;
        if (!owned)
            abandoned.push_back(object);
    }
    return abandoned;
}
}  // namespace

void moPartDoc_c::store(const char* path, moModel_c& model, int version)
{
    CFile file;
    open_file(file, path, CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&file, CArchive::store);
    moArchiveContext_c context(version, &model);
    ar.m_pDocument = &context;
    ar.Write(doc_magic, sizeof doc_magic);
    ar << version;
    moSharedParams_c* shared = model.getSharedParams();
    ar << static_cast<DWORD>(shared->getCount());
    for (int i = 0; i < shared->getCount(); ++i) {
        moParameter_c* p = shared->getAt(i);
        ar << CString(p->GetRuntimeClass()->m_lpszClassName) << p->getName() << p->getValue();
    }
    ar << static_cast<DWORD>(model.getFeatureCount());
    for (int i = 0; i < model.getFeatureCount(); ++i)
        ar.WriteObject(model.getFeatureAt(i));
    ar.Close();
    file.Close();
}

void moPartDoc_c::load(const char* path, moModel_c& model)
{
    CFile file;
    open_file(file, path, CFile::modeRead);
    CArchive ar(&file, CArchive::load);
    try {
        const int version = read_header(ar);
        moArchiveContext_c context(version, &model);
        ar.m_pDocument = &context;
        DWORD n;
        ar >> n;
        for (DWORD i = 0; i < n; ++i) {
            CString cls, name;
            double value;
            ar >> cls >> name >> value;
            int created = 0;
            model.getSharedParams()->get(CRuntimeClass::FromName(cls), name, value, &created);
        }
        ar >> n;
        if (n > ar.GetBytesLeft() / 4)
            AfxThrowArchiveException(CArchiveException::endOfFile);
        for (DWORD i = 0; i < n; ++i) {
            auto* feature = static_cast<moFeature_c*>(ar.ReadObject(RUNTIME_CLASS(moFeature_c)));
            if (!feature || !model.addFeature(feature))
                AfxThrowArchiveException(CArchiveException::badIndex);
        }
        suObArray& loaded = context.getLoadedObjects();
        for (int i = 0; i < loaded.GetSize(); ++i)
            if (loaded[i]->IsKindOf(RUNTIME_CLASS(moFeature_c)))
                static_cast<moFeature_c*>(loaded[i])->SerializePass2(ar);
        ar.m_pDocument = nullptr;
    } catch (...) {
        ar.m_pDocument = nullptr;
        for (CObject* object : abandoned_objects(ar))
            delete object;
        model.clearHistory();
        throw;
    }
    // What the document held outside the history stays with the model: the
    // records may still point at it.
    for (CObject* object : abandoned_objects(ar))
        model.keepUnfiled(object);
}

int moPartDoc_c::readVersion(const char* path)
{
    CFile file;
    open_file(file, path, CFile::modeRead);
    CArchive ar(&file, CArchive::load);
    return read_header(ar);
}
