#pragma once
// Model access of the translator framework: what an export reads of the
// host's model. The host's bodies are kernel shapes (host/occt); the export
// application object (the part manager) holds the active part or assembly
// with its components; model-access nodes stand for a body's faces, loops,
// coedges, edges and vertices and are held, in order, by a model-node chart.

#include "kvoxltr_model_api.h"

#include "fh_geom.h"
#include "fh_object.h"
#include "kv_procname.h"
#include "kvif_application.h"
#include "occt_shape.h"

#include <memory>
#include <string>
#include <vector>

class occt_topology;

// A body of the host's model: a solid or a shell of the kernel.
class KVOXLTR_MODEL_API IBody {
public:
    explicit IBody(occt_shape shape) : shape_(std::move(shape)) {}
    const occt_shape& shape() const { return shape_; }
    // A test seam: the face of this index (in the order the body's faces are
    // handed over) is handed over without a surface.
    int face_without_surface = -1;

private:
    occt_shape shape_;
};

// A part: its bodies, in order.
class KVOXLTR_MODEL_API KV_AccPart {
public:
    void add_body(std::shared_ptr<IBody> body) { bodies_.push_back(std::move(body)); }
    int n_bodies() const { return static_cast<int>(bodies_.size()); }
    // Body i; null past the last.
    IBody* lpbody(int i) const;

private:
    std::vector<std::shared_ptr<IBody>> bodies_;
};

class KV_AccComponent;

// An assembly: its components, in order, and the content a transfer stores
// on it (the representation made for it; valid for that transfer only).
class KVOXLTR_MODEL_API KV_AccAssembly {
public:
    // Adds a component; false (nothing added) when the component would make
    // the assembly contain itself.
    bool add_component(std::shared_ptr<KV_AccComponent> component);
    const std::vector<std::shared_ptr<KV_AccComponent>>& components() const { return components_; }
    // Whether this assembly, or one of its components' assemblies at any depth, is `other`.
    bool contains(const KV_AccAssembly* other) const;

    FH_Object* content() const { return content_; }
    void set_content(FH_Object* content) { content_ = content; }

private:
    std::vector<std::shared_ptr<KV_AccComponent>> components_;
    FH_Object* content_ = nullptr;
};

// One occurrence of a part or an assembly: its name, its placement in the
// assembly that holds it, and what it places. A transfer attaches what it
// makes for the component to its record attachments.
class KVOXLTR_MODEL_API KV_AccComponent : public FH_RecNode {
public:
    KV_AccComponent(BL_String name, std::shared_ptr<KV_AccPart> part, const FH_Transf& placement = FH_Transf());
    KV_AccComponent(BL_String name, std::shared_ptr<KV_AccAssembly> assembly,
                    const FH_Transf& placement = FH_Transf());
    FH_CatDesc name() const override;

    const BL_String& compname() const { return name_; }
    int is_assembly() const { return assembly_ ? 1 : 0; }
    KV_AccPart* part() const { return part_.get(); }
    KV_AccAssembly* assembly() const { return assembly_.get(); }
    const FH_Transf& placement() const { return placement_; }

private:
    BL_String name_;
    std::shared_ptr<KV_AccPart> part_;
    std::shared_ptr<KV_AccAssembly> assembly_;
    FH_Transf placement_;
};

// The export application object: the file being written (its two file-name
// fields) and the model to write (the part manager: its body list and root
// component). Tests and the demo host put the active part or assembly here.
class KVOXLTR_MODEL_API KV_AccPartMgr {
public:
    static KV_AccPartMgr& TheMgr();

    // The active document: a part or an assembly (replacing what was there).
    void set_part(BL_String name, std::shared_ptr<KV_AccPart> part);
    void set_assembly(BL_String name, std::shared_ptr<KV_AccAssembly> assembly);
    void clear();
    // The root component (null when there is no active document).
    KV_AccComponent* root() const { return root_.get(); }
    // Every body of every part the root reaches, each once, in the order met.
    std::vector<IBody*> bodies() const;

    void set_file_names(const KV_ProcName& name)
    {
        file_name_ = name;
        file_name_2_ = name;
    }
    const KV_ProcName& file_name() const { return file_name_; }
    const KV_ProcName& second_file_name() const { return file_name_2_; }

    // What a transfer attached to the components and stored on the
    // assemblies is forgotten.
    void forget_transfer();

private:
    std::shared_ptr<KV_AccComponent> root_;
    KV_ProcName file_name_;
    KV_ProcName file_name_2_;
};

class KV_NodeAccessChart;
class KV_AccFaceNode;
class KV_AccLoopNode;
class KV_AccCoedgeNode;
class KV_AccEdgeNode;
class KV_AccVertexNode;

// The base of the model-access nodes; its key is its place in its chart.
class KVOXLTR_MODEL_API KV_AccNode : public FH_RecNode {
public:
    ~KV_AccNode() override;
    long chart_key() const { return key_; }

protected:
    friend class KV_NodeAccessChart;
    long key_ = -1;
};

// The geometry of a face's surface: its definition (null when the face has
// none) and whether the surface's own normal runs against the definition's.
class KVOXLTR_MODEL_API KV_AccSurface {
public:
    const FH_Surface3D* definition() const { return definition_.get(); }
    int reversed() const { return reversed_; }

private:
    friend class KV_NodeAccessChart;
    std::unique_ptr<FH_Surface3D> definition_;
    int reversed_ = 0;
};

// The geometry of an edge's curve: its definition (null when it has none) and
// the points of the model's own curve.
class KVOXLTR_MODEL_API KV_AccCurve {
public:
    const FH_Curve3D* definition() const { return definition_.get(); }
    FH_Pt3 evaluate(double t) const;

private:
    friend class KV_NodeAccessChart;
    std::unique_ptr<FH_Curve3D> definition_;
    std::shared_ptr<const occt_topology> topology_;
    int edge_ = -1;
};

class KVOXLTR_MODEL_API KV_AccBodyNode : public KV_AccNode {
public:
    static FH_CatDesc& descriptor();
    FH_CatDesc name() const override;
    // The chart's node of the body, made when the chart has none; null for a
    // null body or one without a shape.
    static KV_AccBodyNode* fetch(KV_NodeAccessChart& chart, IBody* body);
    IBody* body() const { return body_; }
    // The first face; null before the chart is seeded with the body.
    KV_AccFaceNode* firstFace() const { return first_face_; }

private:
    friend class KV_NodeAccessChart;
    IBody* body_ = nullptr;
    std::shared_ptr<const occt_topology> topology_;
    KV_AccFaceNode* first_face_ = nullptr;
    bool seeded_ = false;
};

class KVOXLTR_MODEL_API KV_AccFaceNode : public KV_AccNode {
public:
    static FH_CatDesc& descriptor();
    FH_CatDesc name() const override;
    KV_AccFaceNode* nextFace() const { return next_; }
    KV_AccLoopNode* firstLoop() const { return first_loop_; }
    // Whether the face's normal runs with its surface's, as it lies in its shell.
    int isForward() const { return forward_; }
    KV_AccSurface* getSurface() const { return surface_.get(); }

private:
    friend class KV_NodeAccessChart;
    KV_AccFaceNode* next_ = nullptr;
    KV_AccLoopNode* first_loop_ = nullptr;
    int forward_ = 1;
    std::unique_ptr<KV_AccSurface> surface_;
};

class KVOXLTR_MODEL_API KV_AccLoopNode : public KV_AccNode {
public:
    static FH_CatDesc& descriptor();
    FH_CatDesc name() const override;
    KV_AccLoopNode* nextLoop() const { return next_; }
    int isOuter() const { return outer_; }
    // Null for a loop without coedges.
    KV_AccCoedgeNode* firstCoedge() const { return first_coedge_; }

private:
    friend class KV_NodeAccessChart;
    KV_AccLoopNode* next_ = nullptr;
    KV_AccCoedgeNode* first_coedge_ = nullptr;
    int outer_ = 0;
};

class KVOXLTR_MODEL_API KV_AccCoedgeNode : public KV_AccNode {
public:
    static FH_CatDesc& descriptor();
    FH_CatDesc name() const override;
    // The next coedge of the loop; after the last, the first again.
    KV_AccCoedgeNode* nextCoedge() const { return next_; }
    KV_AccEdgeNode* getEdge() const { return edge_; }
    // Whether the loop runs the edge along its curve.
    int isForward() const { return forward_; }

private:
    friend class KV_NodeAccessChart;
    KV_AccCoedgeNode* next_ = nullptr;
    KV_AccEdgeNode* edge_ = nullptr;
    int forward_ = 1;
};

class KVOXLTR_MODEL_API KV_AccEdgeNode : public KV_AccNode {
public:
    static FH_CatDesc& descriptor();
    FH_CatDesc name() const override;
    KV_AccCurve* getCurve() const { return curve_.get(); }
    // The vertices at the curve's first and last parameter; null when the edge has none.
    KV_AccVertexNode* startVertex() const { return start_; }
    KV_AccVertexNode* endVertex() const { return end_; }

private:
    friend class KV_NodeAccessChart;
    std::unique_ptr<KV_AccCurve> curve_;
    KV_AccVertexNode* start_ = nullptr;
    KV_AccVertexNode* end_ = nullptr;
};

class KVOXLTR_MODEL_API KV_AccVertexNode : public KV_AccNode {
public:
    static FH_CatDesc& descriptor();
    FH_CatDesc name() const override;
    const FH_Pt3& geometry() const { return point_; }

private:
    friend class KV_NodeAccessChart;
    FH_Pt3 point_;
};

// The model-node chart: the nodes the framework made for the bodies given
// and, once seeded, for their faces, loops, coedges, edges and vertices, in
// chart order (each body, then its faces, loops, coedges, edges and vertices).
class KVOXLTR_MODEL_API KV_NodeAccessChart : public FH_Object {
public:
    KV_NodeAccessChart();
    ~KV_NodeAccessChart() override;
    KV_NodeAccessChart(const KV_NodeAccessChart&) = delete;
    KV_NodeAccessChart& operator=(const KV_NodeAccessChart&) = delete;
    FH_CatDesc name() const override;

    // Adds the nodes of the body's faces, loops, coedges, edges and vertices
    // (once per body).
    void seed(KV_AccBodyNode* body);

    long n_nodes() const { return static_cast<long>(nodes_.size()); }
    // Node i in chart order (its key); null past the last.
    KV_AccNode* node(long key) const;

private:
    friend class KV_AccBodyNode;
    template <class T>
    T* add();
    std::vector<std::unique_ptr<KV_AccNode>> nodes_;
    std::vector<KV_AccBodyNode*> bodies_;
};

// Brackets an export: begin (argument 0) before the model is read, end after;
// the end forgets what the export attached to the model's components.
struct KVOXLTR_MODEL_API Kvif_AccessApp {
    static void begin(int mode);
    static void end();
    static int active();
};

// An add-in's export applet.
class KVOXLTR_MODEL_API KV_AccessApplet : public KV_Applet {
public:
    ~KV_AccessApplet() override;
};
