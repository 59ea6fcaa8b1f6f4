#pragma once
// Model building of the translator framework: what an import makes in the
// host's model. The import application object (the part manager) makes
// parts and assemblies and keeps them, with their states, where the host
// reads them; a part's body is built from trimmed surfaces by the kernel
// (host/occt); an assembly places components by transforms.

#include "kvoxltr_model_api.h"

#include "bl_containers.h"
#include "fh_curve.h"
#include "fh_object.h"
#include "kv_procname.h"
#include "kvif_application.h"
#include "occt_shape.h"

#include <memory>
#include <string>
#include <vector>

class KV_NodeDesignChart;

// A part or an assembly the import made, with its states.
class KVOXLTR_MODEL_API Kv_DesComponent : public FH_Object {
public:
    ~Kv_DesComponent() override;
    virtual int is_assembly() const = 0;
    void close() { closed_ = true; }
    void fix_view() { ++views_fixed_; }

    // Saved under a name (empty before), closed, released (given up).
    const std::string& saved_name() const { return saved_name_; }
    bool saved() const { return saved_; }
    bool closed() const { return closed_; }
    bool released() const { return released_; }
    int views_fixed() const { return views_fixed_; }

private:
    friend class KV_DesPartMgr;
    std::string saved_name_;
    bool saved_ = false;
    bool closed_ = false;
    bool released_ = false;
    int views_fixed_ = 0;
};

// The trimmed surfaces a body was built from, as they reached the framework.
struct KV_SurfaceRecord {
    int surface_type = 0;                  // FH_Surface3D::type
    std::vector<int> circuit_curves;       // curves per circuit
    std::vector<int> circuit_orientation;  // orientation flag per circuit
    int sense = 1;
};

// A part's body: the kernel shape built (a solid, or a shell when the faces
// do not close), and what it was built from.
class KVOXLTR_MODEL_API KV_DesBody {
public:
    const occt_shape& shape() const { return shape_; }
    const std::vector<KV_SurfaceRecord>& surfaces() const { return surfaces_; }
    // The first trimmed surface's geometry (for the tests of units): its
    // surface as handed over, in metres.
    const FH_Surface3D* first_surface() const { return first_surface_.get(); }

private:
    friend class KV_TrimmedEnvelope;
    occt_shape shape_;
    std::vector<KV_SurfaceRecord> surfaces_;
    std::unique_ptr<FH_Surface3D> first_surface_;
};

class KVOXLTR_MODEL_API KV_DesPart : public Kv_DesComponent {
public:
    int is_assembly() const override { return 0; }
    FH_CatDesc name() const override;
    // The body the import builds (one per part).
    KV_DesBody* create_body(KV_NodeDesignChart& chart);
    KV_DesBody* body() const { return body_.get(); }
    void fix_model() { ++models_fixed_; }
    int models_fixed() const { return models_fixed_; }
    // 2: the body was built.
    int status = 0;

private:
    std::unique_ptr<KV_DesBody> body_;
    int models_fixed_ = 0;
};

class KVOXLTR_MODEL_API KV_DesAssembly : public Kv_DesComponent {
public:
    int is_assembly() const override { return 1; }
    FH_CatDesc name() const override;
    struct placed {
        Kv_DesComponent* component;
        FH_Transf transform;
    };
    void add_component(Kv_DesComponent* component, const FH_Transf& transform);
    const std::vector<placed>& components() const { return components_; }

private:
    std::vector<placed> components_;
};

// The import application object: the file being read (its two file-name
// fields) and the parts and assemblies made, in the order made.
class KVOXLTR_MODEL_API KV_DesPartMgr {
public:
    static KV_DesPartMgr& TheMgr();

    KV_DesPart* create_new_part();
    KV_DesAssembly* create_new_assembly();
    void save_component(Kv_DesComponent* component, const BL_String& name);
    void release_component(Kv_DesComponent* component);

    void set_file_names(const KV_ProcName& name)
    {
        file_name_ = name;
        file_name_2_ = name;
    }
    const KV_ProcName& file_name() const { return file_name_; }

    const std::vector<std::unique_ptr<Kv_DesComponent>>& made() const { return made_; }
    // Forgets every part and assembly made (a host starting afresh).
    void clear() { made_.clear(); }

private:
    std::vector<std::unique_ptr<Kv_DesComponent>> made_;
    KV_ProcName file_name_;
    KV_ProcName file_name_2_;
};

// The framework's side of an import's chart: alive for one import.
class KVOXLTR_MODEL_API KV_NodeDesignChart : public FH_Object {
public:
    ~KV_NodeDesignChart() override;
    FH_CatDesc name() const override;
    int bodies_made = 0;
};

// One loop of a trimmed surface: its curves in loop order; the orientation
// flag 0 turns the loop round.
class KVOXLTR_MODEL_API KV_Circuit {
public:
    int flag = 0;
    BL_Array<FH_Bs3Curve> curves;
    int orientation = 1;
};

// A face to build: a surface (owned) bounded by circuits; the sense flag 0
// turns the face's normal against the surface's.
class KVOXLTR_MODEL_API KV_TrimmedSurface {
public:
    KV_TrimmedSurface(std::unique_ptr<FH_Surface3D> surface, int flag);
    virtual ~KV_TrimmedSurface();
    KV_TrimmedSurface(const KV_TrimmedSurface&) = delete;
    KV_TrimmedSurface& operator=(const KV_TrimmedSurface&) = delete;

    const FH_Surface3D* surface() const { return surface_.get(); }
    std::vector<KV_Circuit>& circuits() { return circuits_; }
    const std::vector<KV_Circuit>& circuits() const { return circuits_; }
    int sense = 1;
    int flag;
    // Scales the surface and the curves by the factor (file units to metres).
    void scale(double factor);

private:
    std::unique_ptr<FH_Surface3D> surface_;
    std::vector<KV_Circuit> circuits_;
};

// The trimmed surfaces of one body (owned), and the tolerance they are sewn with.
class KVOXLTR_MODEL_API KV_TrimmedEnvelope {
public:
    KV_TrimmedEnvelope() = default;
    KV_TrimmedEnvelope(const KV_TrimmedEnvelope&) = delete;
    KV_TrimmedEnvelope& operator=(const KV_TrimmedEnvelope&) = delete;
    void add(std::unique_ptr<KV_TrimmedSurface> surface) { surfaces_.push_back(std::move(surface)); }
    const std::vector<std::unique_ptr<KV_TrimmedSurface>>& surfaces() const { return surfaces_; }
    // In metres.
    double tolerance = 1e-6;
    // Builds the body: 1 when every face was made and the faces sew into one
    // shell (a solid when it closes), else 0. What it was built from is kept
    // on the body either way.
    int process(KV_DesBody* body) const;
    // Why the last process answered 0 ("" when it answered 1).
    const std::string& failure() const { return failure_; }

private:
    std::vector<std::unique_ptr<KV_TrimmedSurface>> surfaces_;
    mutable std::string failure_;
};

// Brackets an import.
struct KVOXLTR_MODEL_API Kvif_DesignApp {
    static void begin();
    static void end();
    static int active();
};

// An add-in's import applet.
class KVOXLTR_MODEL_API KV_DesignApplet : public KV_Applet {
public:
    ~KV_DesignApplet() override;
};

// A framework surface or curve scaled about the origin (null for a kind the
// framework cannot scale).
KVOXLTR_MODEL_API std::unique_ptr<FH_Surface3D> kv_scaled(const FH_Surface3D& surface, double factor);
KVOXLTR_MODEL_API FH_Bs3Curve kv_scaled(const FH_Bs3Curve& curve, double factor);
