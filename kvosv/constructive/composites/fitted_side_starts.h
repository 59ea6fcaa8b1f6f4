#pragma once
// Where the perturbed pass starts the geometry on the sides that merged pair
// nodes fit. Such a side is placed in a frame of its own (its first point
// stays where it starts, a second point turns about it from where it
// starts, or a numeric part that keeps its shape stays where it starts),
// and the merged node's fit then puts it where its sources say. Started
// from the perturbed places, the side would be solved and fitted from other
// inputs than in the real pass, and the rounding that leaves grows along a
// chain of cuts until well-defined geometry reads moved. So on such a side
// the perturbed pass starts each point where the real pass starts it,
// except a point that takes more of its place from its start than the
// side's frame: that one is perturbed as it is solved, by the step it would
// have had, and a freedom of the side still reads as one.

#include "model/entry_buffer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class g_node;
class g_node_list;
struct placed_order;

class fitted_side_starts {
public:
    // Null when no merged pair node of placed fits its side by two points.
    static std::unique_ptr<fitted_side_starts> of(g_node_list& placed);

    // For a node the perturbation reaches, with the step it would move it
    // by: 2 when the node is a point left where it starts (it counts as
    // perturbed), 1 when it is a numeric part left where it starts (it does
    // not), 0 when the perturbation goes on as usual.
    int leaves(g_node* node, double step, double scale);
    // As a point left where it starts is solved, before it is placed, with
    // the constraints that place it: perturbs it unless a construction
    // places it whole or it is its side's frame.
    void starting(g_node* node, const entry_buffer& placing, int dependent);
    // The placed nodes and the sides they were read from here, while placed
    // is the list they were read from and its nodes stay as they were (null
    // otherwise).
    const placed_order* order_of(const g_node_list& placed) const;

    ~fitted_side_starts();

private:
    explicit fitted_side_starts(std::unique_ptr<placed_order> index, const g_node_list& placed);

    struct frame {
        g_node* start = nullptr;
        int turned = 0;
    };
    struct left_point {
        std::size_t side;
        double step, scale;
        int left = 0;
    };
    static constexpr std::size_t none = ~std::size_t{0};
    // The side of a node by its place; a node that is not listed (a numeric
    // part whose members are) by the node.
    std::size_t side_of(g_node* node, std::size_t& place) const;
    void set_side(g_node* node, std::size_t side);

    std::unique_ptr<placed_order> index_;
    const g_node_list* list_;
    std::uint64_t changes_;
    std::vector<std::size_t> side_by_place_;
    std::unordered_map<g_node*, std::size_t> unlisted_sides_;
    std::vector<left_point> points_;
    std::unordered_map<g_node*, left_point> unlisted_points_;
    std::vector<frame> frames_;
};
