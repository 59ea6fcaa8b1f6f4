/*
 * Writes part documents field by field in the layout of a chosen version, and turns exceptions
 * raised by a load or store into plain values a test can compare. The writer's constructor puts
 * down the header, and each later call appends to the same archive, so the calls must come in the
 * order the fields are to be read. Keys tie records together: begin enters a key in the archive's
 * object map, and object with that key then writes only a reference. Comparisons with V choose the
 * fields and their form. The file is complete only after finish.
 */
#pragma once
// Part documents for the record tests: stores and loads through the host's
// part document, and a writer of documents of an older version that puts
// that version's fields of every sheet-metal record in order by hand (storing
// always writes the current records).

#include "moCompBEntRef_c.h"
#include "moDisplayDim_c.h"
#include "moFixedFaceInFlat_c.h"
#include "moFlattenBends_c.h"
#include "moModel_c.h"
#include "moOneBend_c.h"
#include "moPartDoc_c.h"
#include "moProcessBends_c.h"
#include "moProfileFeature_c.h"
#include "moSheetMetal_c.h"
#include "suArchiveArray.h"
#include "suDynArray.h"
#include "suSaveLoadException_c.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// What a load or store raised, for the tables of the tests.
struct raised {
    enum kind_e { nothing, file, archive, save_load, other } kind = nothing;
    int cause = 0;      // file or archive cause
    long os_error = 0;  // file exception
    UINT message = 0;   // save/load exception
    // Stays -1 unless a save/load exception was caught; then it holds the answer of isLoading.
    int loading = -1;
};

// MFC throws exceptions by pointer, so each handler copies what it needs before Delete disposes of
// the object. CException comes last because, as the base class, it would otherwise take the file
// and archive exceptions too. Anything not thrown as a CException pointer passes on to the caller.
inline raised catch_raised(const std::function<void()>& body)
{
    raised r;
    try {
        body();
    } catch (CFileException* e) {
        // Filled by position: kind, cause, os_error. Reordering the fields of raised would break
        // this line; message and loading keep their defaults.
        r = {raised::file, e->m_cause, e->m_lOsError};
        e->Delete();
    } catch (CArchiveException* e) {
        r.kind = raised::archive;
        r.cause = e->m_cause;
        e->Delete();
    } catch (suSaveLoadException_c* e) {
        r.kind = raised::save_load;
        r.message = e->getMessageId();
        r.loading = e->isLoading();
        e->Delete();
    } catch (CException* e) {
        r.kind = raised::other;
        e->Delete();
    }
    return r;
}

// Writes a document of version `V` record by record.
class old_document_writer {
public:
    old_document_writer(const std::string& path, int V) : V(V)
    {
        file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        ar = std::make_unique<CArchive>(&file, CArchive::store);
        ar->Write("KVOPART1", 8);
        *ar << V << DWORD(0);
    }
    ~old_document_writer() { finish(); }
    void finish()
    {
        // Resetting ar makes a second call do nothing, so the destructor may follow an explicit
        // finish. No record can be written afterwards.
        if (ar) {
            // Closing the archive flushes its buffer into the file, so it has to come before the
            // file is closed.
            ar->Close();
            ar.reset();
            file.Close();
        }
    }

    // A key standing for an object whose record is written by hand.
    CObject* token()
    {
        tokens.push_back(std::make_unique<token_c>());
        return tokens.back().get();
    }
    void begin(const CRuntimeClass* cls, CObject* key)
    {
        // These are the steps WriteObject takes before it calls Serialize. Class and object each
        // take the next index in the archive's map, so this order must hold for later references
        // to resolve on loading. The caller writes the fields next.
        ar->WriteClass(cls);
        ar->MapObject(key);
    }
    // A real object in its current record (host objects), or a reference.
    void object(const CObject* o) { ar->WriteObject(o); }
    template <class T, class... A>
    T* keep(A&&... args)
    {
        // The archive recognises stored objects by address. Were one freed early, a new object at
        // the same address would be written as a reference to the old one, so all live as long as
        // the writer.
        auto* o = new T(std::forward<A>(args)...);
        kept.emplace_back(o);
        return o;
    }
    moDisplayDim_c* dim(const CRuntimeClass* cls, double value, int number)
    {
        return keep<moDisplayDim_c>(nullptr, cls, value, nullptr, number);
    }

    // The host's base feature record, its sub-features written by `subs`.
    void base(const char* name, int count = 0, const std::function<void()>& subs = {})
    {
        *ar << CString(name) << 0 << DWORD(0) << DWORD(count);
        // The callback must write exactly count sub-features, since nothing here compares the two.
        if (subs)
            subs();
    }
    struct allowance {
        int kind = 1;
        double k = 0.45, value = 0.0;
        std::vector<double> thicknesses, radii, angles, table;
        const char* name = "";
    };
    void allowance_record(const allowance& a)
    {
        for (const std::vector<double>* axis : {&a.thicknesses, &a.radii, &a.angles}) {
            void* arr = suDynArrayAlloc(8, 4, 1, 4);
            // Each add returns the array to go on with, so arr has to be reassigned before it is
            // saved and freed.
            for (double v : *axis)
                arr = amDynamicArrayAdd(arr, &v);
            su_saveArray(*ar, arr);
            amDynamicArrayFree(arr);
        }
        *ar << CString(a.name);
        if (V >= 471)
            *ar << 1;
        *ar << BYTE(a.kind);
        // From 474 on the two values are dimension objects numbered 2 and 3; version 473 still has
        // two bare doubles here.
        if (V >= 474) {
            object(dim(RUNTIME_CLASS(moScalerDim_c), a.k, 2));
            object(keep<moDisplayDistanceDim_c>(nullptr, RUNTIME_CLASS(moScalerDim_c), a.value, nullptr, 3));
        } else {
            *ar << a.k << a.value;
        }
        // The table values go out with no count written before them.
        for (double v : a.table)
            *ar << v;
    }
    // The common part: base record, bend data, the old word, the compatibility words.
    void common(const char* name, double radius, CObject* parent, const allowance* data, int count = 0,
                const std::function<void()>& subs = {})
    {
        base(name, count, subs);
        // A negative radius means the parent's is used: -1.0 is stored as 0 here and as a 1 in the
        // second flag below.
        if (V >= 470)
            object(keep<moDisplayRadialDim_c>(nullptr, RUNTIME_CLASS(ThreeDRadiusDim_c), radius < 0 ? 0 : radius,
                                              nullptr, 1));
        else
            *ar << (radius < 0 ? 0.0 : radius);
        object(parent);
        *ar << BYTE(data ? 1 : 0);
        if (data)
            allowance_record(*data);
        *ar << (data ? 0 : 1) << (radius < 0 ? 1 : 0);
        if (V >= 482)
            *ar << 0 << 0;
        // Version 757 has this word and 758 has the two compatibility words instead; 470 has
        // neither.
        if (V >= 471 && V <= 757)
            *ar << 4711;
        if (V >= 758)
            *ar << 1 << 1;
    }
    struct fixed_face {
        CObject* bend = nullptr;
        int side = -1;
        int face_id = 0;  // 0: no face reference
        double x = 0, y = 0;
    };
    void fixed_face_record(const fixed_face& f)
    {
        // A new token each time, so the record is written in full and never as a reference to an
        // earlier one.
        begin(RUNTIME_CLASS(moFixedFaceInFlat_c), token());
        object(f.bend);
        *ar << f.side;
        if (V >= 622) {
            moCompFace_c* face = nullptr;
            if (f.face_id) {
                face = keep<moCompFace_c>();
                face->setEntityId(f.face_id);
            }
            object(face);
            *ar << f.x << f.y;
        }
    }
    void sheet_metal(CObject* key, const allowance& data, double radius, double thickness, int relief,
                     double ratio, const fixed_face* fixed, int old_face_id = 0)
    {
        begin(RUNTIME_CLASS(moSheetMetal_c), key);
        common("SM", radius, nullptr, &data);
        // Before 622 the face reference stands here and the fixed argument is ignored; from 622 on
        // old_face_id is ignored and the face goes into the fixed-face record at the end.
        if (V < 622) {
            moCompFace_c* face = nullptr;
            if (old_face_id) {
                face = keep<moCompFace_c>();
                face->setEntityId(old_face_id);
            }
            object(face);
        }
        *ar << thickness;
        // A thickness of 0 or less leaves a null object in this place, so the field itself is
        // still present.
        if (V >= 580)
            object(thickness > 0 ? keep<moDisplayDistanceDim_c>(nullptr, RUNTIME_CLASS(ParallelPlaneDistanceDim_c),
                                                                 thickness, nullptr, 2)
                                 : nullptr);
        if (V >= 594) {
            *ar << relief;
            object(ratio > 0 ? dim(RUNTIME_CLASS(moScalerDim_c), ratio, 3) : nullptr);
        }
        if (V >= 622) {
            if (fixed)
                fixed_face_record(*fixed);
            else
                object(nullptr);
        }
    }
    // With a sketch the bend is a line bend and line_id is written; without one, edge chooses
    // between an edge and a face reference.
    struct bend {
        CObject* key;
        int state = 0;
        const CObject* sketch = nullptr;  // a line bend: the sketch (already written)
        int line_id = -1;
        bool edge = true;
        double angle = 1.5;
        DWORD order = 0;
        short sense = 1;
        int id = 0, fixed_side = -1, relief0 = 0, relief1 = 0;
    };
    void bend_record(const bend& b, CObject* group)
    {
        begin(RUNTIME_CLASS(moOneBend_c), b.key);
        // From here to the compatibility words the layout is that of common for a feature with
        // null data and a negative radius, with the bend's state in the base record and the group
        // as parent.
        common_bend_base(b.state);
        object(keep<moDisplayRadialDim_c>(nullptr, RUNTIME_CLASS(ThreeDRadiusDim_c), 0.0, nullptr, 1), V >= 470);
        object(group);
        *ar << BYTE(0) << 1 << 1;
        if (V >= 482)
            *ar << 0 << 0;
        if (V >= 471 && V <= 757)
            *ar << 4711;
        if (V >= 758)
            *ar << 1 << 1;
        object(b.sketch);
        // The cast gives both branches one pointer type; a line bend gets a null reference here.
        object(b.sketch ? nullptr : b.edge ? static_cast<CObject*>(keep<moCompEdge_c>()) : keep<moCompFace_c>());
        if (V >= 474) {
            object(keep<moDisplayAngularDim_c>(nullptr, RUNTIME_CLASS(AngleDim_c), b.angle, nullptr, 4));
            object(dim(RUNTIME_CLASS(moNumberDim_c), b.order, 5));
        } else {
            *ar << b.angle << b.order;
        }
        *ar << b.sense << b.id;
        if (V >= 471)
            *ar << -1.0;
        if (V >= 479)
            *ar << b.fixed_side;
        if (V >= 599)
            *ar << b.relief0 << b.relief1;
        if (b.sketch)
            *ar << b.line_id;
    }
    // A bend group: its common part with the bends as sub-features, the bend
    // array, the next bend id.
    void group(const CRuntimeClass* cls, CObject* key, const char* name, CObject* sm, const std::vector<bend>& bends)
    {
        begin(cls, key);
        // The bends are written in full inside the group's base record, while the group's key is
        // already mapped, so each can refer back to its group.
        common(name, -1.0, sm, nullptr, static_cast<int>(bends.size()), [&] {
            for (const bend& b : bends)
                bend_record(b, key);
        });
        *ar << DWORD(bends.size());
        // The keys are mapped by now, so these are references only. The number after them is the
        // next bend id: three bends with ids 0, 1 and 2 give 3, so callers should number from 0.
        for (const bend& b : bends)
            object(b.key);
        *ar << static_cast<int>(bends.size());
    }

    int V;
    CFile file;
    std::unique_ptr<CArchive> ar;

private:
    // Has no serial class of its own, so a key must go through begin before object is called with
    // it.
    struct token_c : CObject {};
    void common_bend_base(int state) { *ar << CString("bend") << state << DWORD(0) << DWORD(0); }
    // Before 470 the radius is a bare double; the dimension passed in is then left unwritten and
    // 0.0 takes its place.
    void object(const CObject* o, bool as_object)
    {
        if (as_object)
            object(o);
        else
            *ar << 0.0;
    }
    std::vector<std::unique_ptr<CObject>> tokens;
    std::vector<std::unique_ptr<CObject>> kept;
};
