/*
 * Plans and runs the erasure solve described in block_coder.h for whole columns of kLanes words.
 * block_plan_build precomputes, once per pattern, the syndrome residue classes, the scaled locator
 * transform, and either chirp tables or a second class evaluation, choosing each by a rough
 * butterfly cost. block_scratch_alloc then gives one thread aligned buffers sized from the plan.
 * block_solve runs block_evaluate and then block_store per column; store reads the evaluator that
 * evaluate leaves in the work buffer, so the two must run in that order on the same scratch.
 */
#include "codec/block_coder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "field/erasure.h"
#include "field/ntt.h"
#include "field/workspace.h"

namespace {

constexpr std::align_val_t kAlign{64};
// Plans whose residue-class factors would pass this many entries are not
// considered (they are also far too slow to matter).
constexpr uint64_t kFactorLimit = uint64_t{1} << 24;

// Smallest l with 2^l >= x: 0 for x of 0 or 1, 3 for x = 5.
int ceil_log2(uint64_t x) {
  int l = 0;
  while ((uint64_t{1} << l) < x) ++l;
  return l;
}

// Reverses the low `bits` bits: with bits = 3, 0b001 becomes 0b100.
uint32_t reverse_bits(uint32_t x, int bits) {
  uint32_t r = 0;
  for (int b = 0; b < bits; ++b) r |= ((x >> b) & 1u) << (bits - 1 - b);
  return r;
}

// w^e for the length-2^t root w, e any non-negative exponent.
gf_elem root_power(int t, uint64_t e) {
  // The exponent is reduced mod 2^t, then scaled by 2^(16-t) into the table: for t = 4, e = 18
  // reads gf_exp[2 << 12].
  return gf_exp[(e & ((uint64_t{1} << t) - 1)) << (16 - t)];
}

// n(n-1)/2 modulo N, the chirp exponent.
uint64_t chirp_exponent(uint64_t n, int t) {
  // n(n-1) is always even, so the halving is exact; n = 5, t = 2 gives 10 & 3 = 2.
  return (n * (n - 1) / 2) & ((uint64_t{1} << t) - 1);
}

// Costs in butterflies of one element, roughly: a stage of a length-M
// transform is M/2 of them, a scaled accumulation about half of one.
double class_cost(uint64_t active, int m, uint64_t points) {
  return static_cast<double>(active) *
         (static_cast<double>(uint64_t{1} << m) / 2 * m + 0.6 * static_cast<double>(points));
}

// Counts the classes (position mod `classes`, a power of two) that hold at least one position:
// classes = 4 with positions 1, 5, 6 gives 2. Every call of best_class_log reuses the same `seen`
// buffer.
uint64_t active_classes(const uint32_t* positions, uint32_t count, uint32_t classes,
                        std::vector<uint8_t>& seen) {
  seen.assign(classes, 0);
  uint64_t active = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t& s = seen[positions[i] & (classes - 1)];
    active += !s;
    s = 1;
  }
  return active;
}

// Picks the class transform length with the lowest cost; returns its log, or
// -1 when no length keeps the factors within bounds.
int best_class_log(int t, const uint32_t* positions, uint32_t count, uint64_t points,
                   double& cost) {
  std::vector<uint8_t> seen;
  int best = -1;
  // m = 0 makes one-element classes and m = t makes one class of the whole codeword; longer
  // transforms trade against fewer active classes.
  for (int m = 0; m <= t; ++m) {
    const uint64_t active = active_classes(positions, count, 1u << (t - m), seen);
    if (active * points > kFactorLimit) continue;
    const double c = class_cost(active, m, points);
    // cost is read only after best is set, so its incoming value does not matter.
    if (best < 0 || c < cost) {
      best = m;
      cost = c;
    }
  }
  return best;
}

void build_classes(class_evaluation& ev, int t, int m, const uint32_t* positions, uint32_t count,
                   const std::vector<uint32_t>& points) {
  ev.log_size = m;
  ev.classes = 1u << (t - m);
  const uint32_t mask = ev.classes - 1;
  std::vector<uint32_t> order(count);
  for (uint32_t i = 0; i < count; ++i) order[i] = i;
  // The stable sort groups inputs by class and keeps input order inside each class.
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    return (positions[a] & mask) < (positions[b] & mask);
  });
  ev.class_id.clear();
  ev.class_begin.clear();
  ev.class_nonzero.clear();
  ev.member_input.resize(count);
  ev.member_at.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t input = order[i];
    const uint32_t v = positions[input] & mask;
    // After the sort each class is one contiguous run, and a new run starts where the class value
    // changes.
    if (ev.class_id.empty() || ev.class_id.back() != v) {
      ev.class_id.push_back(v);
      ev.class_begin.push_back(i);
      ev.class_nonzero.push_back(0);
    }
    ev.member_input[i] = input;
    // The high bits are the place u: with t = 4 and m = 2, position 13 is class 13 & 3 = 1, place
    // 13 >> 2 = 3.
    ev.member_at[i] = positions[input] >> (t - m);
    ev.class_nonzero.back() = std::max(ev.class_nonzero.back(), ev.member_at[i] + 1);
  }
  // Sentinel, so class c's members are [class_begin[c], class_begin[c + 1]).
  ev.class_begin.push_back(count);
  ev.point_index.resize(points.size());
  const uint32_t size_mask = (1u << m) - 1;
  for (size_t p = 0; p < points.size(); ++p)
    ev.point_index[p] = reverse_bits(points[p] & size_mask, m);
  ev.class_factors.resize(ev.class_id.size() * points.size());
  for (size_t c = 0; c < ev.class_id.size(); ++c)
    for (size_t p = 0; p < points.size(); ++p)
      ev.class_factors[c * points.size() + p] = root_power(t, uint64_t{ev.class_id[c]} * points[p]);
}

// Forward transform of the first `count` values of v zero-padded to 2^log,
// scaled by 2^-log, in the kernels' (bit-reversed) order.
void scaled_transform(std::vector<gf_elem>& v, int log) {
  const uint32_t len = 1u << log;
  v.resize(len, 0);
  ntt_forward(v.data(), log);
  // The 1/len factor is folded into the stored table once, not applied per column.
  const gf_elem scale = gf_inv(len);
  for (gf_elem& x : v) x = gf_mul(x, scale);
}

// The points as an arc m0, m0 + 1, ..., m0 + span - 1 of the circle of N
// exponents that leaves out the largest gap between them.
void covering_arc(const std::vector<uint32_t>& points, int t, uint32_t& start, uint32_t& span) {
  const uint32_t n = 1u << t;
  std::vector<uint32_t> sorted(points);
  std::sort(sorted.begin(), sorted.end());
  // Needs at least one point. The wrap-around gap is the first candidate: with n = 16 and points
  // 2, 3, 14 it is 4, then 11 (3 to 14) wins, giving start 14 and span 6, which covers 14, 15,
  // 0..3.
  uint32_t gap = sorted.front() + n - sorted.back();
  start = sorted.front();
  for (size_t i = 1; i < sorted.size(); ++i) {
    if (sorted[i] - sorted[i - 1] > gap) {
      gap = sorted[i] - sorted[i - 1];
      start = sorted[i];
    }
  }
  span = n - gap + 1;
}

gf_elem* aligned_elements(size_t elements) {
  // Each element is kLanes gf_elem wide. nothrow returns null on failure, which
  // block_scratch_alloc checks.
  return static_cast<gf_elem*>(
      ::operator new[](elements * kLanes * sizeof(gf_elem), kAlign, std::nothrow));
}

// Evaluates at the plan's points the polynomial whose coefficients are the
// class members: loads each class, transforms it, accumulates into acc.
template <typename Load>
void evaluate_classes(const class_evaluation& ev, const block_kernels& k, gf_elem* buffer,
                      gf_elem* acc, uint32_t points, Load load) {
  // With no classes the loop never writes acc, so it is zeroed here.
  if (ev.class_id.empty()) std::memset(acc, 0, size_t{points} * kLanes * sizeof(gf_elem));
  for (size_t c = 0; c < ev.class_id.size(); ++c) {
    const uint32_t begin = ev.class_begin[c], members = ev.class_begin[c + 1] - begin;
    const uint32_t nonzero = ev.class_nonzero[c];
    // Members hold distinct places below nonzero, so members == nonzero fills the buffer;
    // otherwise it is zeroed so unloaded places read 0.
    if (members != nonzero) std::memset(buffer, 0, size_t{nonzero} * kLanes * sizeof(gf_elem));
    load(begin, members);
    k.ntt_forward(buffer, ev.log_size, nonzero);
    k.accumulate(acc, buffer, ev.class_factors.data() + c * points, ev.point_index.data(), points,
                 c == 0);
  }
  k.reduce(acc, points);
}

}  // namespace

void block_scratch::free_aligned::operator()(gf_elem* p) const {
  ::operator delete[](p, kAlign);
}

namespace {

int build_plan(block_plan& plan, int t, const uint32_t* positions, uint32_t count,
               const uint32_t* erased, uint32_t erased_count, uint32_t outputs,
               uint32_t syndromes) {
  plan.t = t;
  plan.inputs = count;
  plan.erasures = erased_count;
  plan.syndrome_count = syndromes;
  plan.outputs = outputs;
  const uint32_t r = erased_count, c = syndromes;
  // With no syndromes nothing is evaluated, and the plan keeps only its counts.
  if (c == 0) return 0;
  const uint32_t n = 1u << t;

  // Locator and Forney factors, as the word-by-word solver has them.
  std::unique_ptr<field_workspace> ws = field_workspace_new();
  if (!ws) return -1;
  std::vector<gf_elem> exps(r), lambda(r + 2), factors(r),
      unused(std::max<uint32_t>(erasure_transform_length(r), 1));
  for (uint32_t i = 0; i < r; ++i) exps[i] = erased[i] << (16 - t);
  erasure_setup(exps.data(), lambda.data(), factors.data(), unused.data(), r, t, *ws);

  std::vector<uint32_t> syndrome_points(c);
  for (uint32_t j = 0; j < c; ++j) syndrome_points[j] = j + 1;
  double cost = 0;
  const int m1 = best_class_log(t, positions, count, c, cost);
  if (m1 < 0) return -1;
  build_classes(plan.syndromes, t, m1, positions, count, syndrome_points);

  // The evaluator needs C + 1 coefficients of a product of degree C + R;
  // the one coefficient a length of C + R wraps lands on 0, which is known
  // to be 0.
  plan.product_log = std::max(1, ceil_log2(std::max(uint64_t{c} + r, uint64_t{c} + 1)));
  // Copies lambda[0] + 1 entries starting at lambda[1], zero-padded by the transform.
  plan.locator_transform.assign(lambda.begin() + 1, lambda.begin() + 2 + lambda[0]);
  scaled_transform(plan.locator_transform, plan.product_log);
  size_t work = std::max<size_t>(size_t{1} << m1, size_t{1} << plan.product_log);
  plan.scratch_elements = work;
  plan.accumulator_elements = c;
  // block_evaluate still works on this plan, while block_store and block_solve return at once.
  if (outputs == 0) return 0;

  // Evaluation points: the inverse locators w^-p of the wanted erasures.
  std::vector<uint32_t> points(outputs);
  // w^-p is exponent N - p; the mask sends p = 0 to 0 rather than N.
  for (uint32_t i = 0; i < outputs; ++i) points[i] = (n - erased[i]) & (n - 1);
  uint32_t start = 0, span = 0;
  covering_arc(points, t, start, span);
  // R + 1 coefficients convolved over an arc of span points need R + span samples.
  const uint64_t chirp_len = uint64_t{r} + span;
  const int chirp_log = std::max(1, ceil_log2(chirp_len));
  std::vector<uint32_t> coefficients(r + 1);
  for (uint32_t i = 0; i <= r; ++i) coefficients[i] = i;
  double class_eval_cost = 0;
  // The evaluator's coefficients sit at places 0..R, so they are class-evaluated as positions
  // 0..R.
  const int m2 = best_class_log(t, coefficients.data(), r + 1, outputs, class_eval_cost);
  const double chirp_cost = static_cast<double>(uint64_t{1} << chirp_log) * (chirp_log + 1);
  // The chirp must fit the 2^16 field (log at most 16). It is taken when it costs no more than
  // classes, or when no class length stays within kFactorLimit.
  plan.chirp = chirp_log <= 16 && (m2 < 0 || chirp_cost <= class_eval_cost);
  plan.output_index.resize(outputs);
  plan.output_factors.resize(outputs);
  if (plan.chirp) {
    plan.chirp_log = chirp_log;
    plan.chirp_pre.resize(r + 1);
    for (uint64_t i = 0; i <= r; ++i)
      plan.chirp_pre[i] = root_power(t, i * start + n - chirp_exponent(i, t));
    plan.chirp_transform.resize(chirp_len);
    for (uint64_t j = 0; j < chirp_len; ++j) plan.chirp_transform[j] = root_power(t, chirp_exponent(j, t));
    scaled_transform(plan.chirp_transform, chirp_log);
    for (uint32_t i = 0; i < outputs; ++i) {
      const uint32_t q = (points[i] - start) & (n - 1);
      // A point q steps into the arc finds its convolution result at index r + q.
      plan.output_index[i] = r + q;
      plan.output_factors[i] = gf_mul(root_power(t, n - chirp_exponent(q, t)), factors[i]);
    }
    work = std::max(work, size_t{1} << chirp_log);
  } else {
    // Neither method fits, so planning fails.
    if (m2 < 0) return -1;
    build_classes(plan.evaluation, t, m2, coefficients.data(), r + 1, points);
    for (uint32_t i = 0; i < outputs; ++i) {
      plan.output_index[i] = i;
      plan.output_factors[i] = factors[i];
    }
  }
  plan.scratch_elements = work;
  return 0;
}

}  // namespace

int block_plan_build(block_plan& plan, int t, const uint32_t* positions, uint32_t count,
                     const uint32_t* erased, uint32_t erased_count, uint32_t outputs,
                     uint32_t syndromes) {
  // A reset before and after any bad_alloc leaves a failed plan empty, with its partial tables
  // freed.
  plan = block_plan{};
  try {
    return build_plan(plan, t, positions, count, erased, erased_count, outputs, syndromes);
  } catch (const std::bad_alloc&) {
    plan = block_plan{};
    return -1;
  }
}

namespace {

template <typename T>
size_t vector_bytes(const std::vector<T>& v) {
  // Capacity, so reserved but unused room counts too.
  return v.capacity() * sizeof(T);
}

size_t class_bytes(const class_evaluation& ev) {
  return vector_bytes(ev.class_id) + vector_bytes(ev.class_begin) + vector_bytes(ev.member_input) +
         vector_bytes(ev.member_at) + vector_bytes(ev.class_nonzero) +
         vector_bytes(ev.point_index) + vector_bytes(ev.class_factors);
}

}  // namespace

size_t block_plan_bytes(const block_plan& plan) {
  return class_bytes(plan.syndromes) + class_bytes(plan.evaluation) +
         vector_bytes(plan.locator_transform) + vector_bytes(plan.chirp_pre) +
         vector_bytes(plan.chirp_transform) + vector_bytes(plan.output_index) +
         vector_bytes(plan.output_factors);
}

namespace {

size_t class_elements(const block_plan& plan) {
  // Only the class path of block_store needs the classes buffer.
  return plan.chirp || plan.outputs == 0 ? 0 : size_t{1} << plan.evaluation.log_size;
}

}  // namespace

size_t block_scratch_bytes(const block_plan& plan) {
  return (plan.scratch_elements + plan.accumulator_elements + class_elements(plan)) * kLanes *
         sizeof(gf_elem);
}

int block_scratch_alloc(block_scratch& scratch, const block_plan& plan) {
  const size_t classes = class_elements(plan);
  scratch.bytes = block_scratch_bytes(plan);
  scratch.work.reset(aligned_elements(plan.scratch_elements));
  scratch.accumulator.reset(aligned_elements(plan.accumulator_elements));
  scratch.classes.reset(classes ? aligned_elements(classes) : nullptr);
  // A null buffer is a failure only where a nonzero size was asked.
  const bool ok = (scratch.work || plan.scratch_elements == 0) &&
                  (scratch.accumulator || plan.accumulator_elements == 0) &&
                  (scratch.classes || classes == 0);
  return ok ? 0 : -1;
}

uint32_t block_evaluate(const block_plan& plan, const block_kernels& k, block_scratch& scratch,
                        const block_io& io, size_t word, size_t lanes) {
  const uint32_t c = plan.syndrome_count, r = plan.erasures;
  if (c == 0) return 0;
  gf_elem* work = scratch.work.get();
  gf_elem* acc = scratch.accumulator.get();
  const size_t element_bytes = kLanes * sizeof(gf_elem);
  const class_evaluation& syn = plan.syndromes;
  // The syndromes S(1)..S(C) accumulate into acc.
  evaluate_classes(syn, k, work, acc, c, [&](uint32_t first, uint32_t members) {
    k.load_words(work, syn.member_at.data() + first, syn.member_input.data() + first, members,
                 io.inputs, io.input_escapes, word, lanes);
  });

  // Evaluator: (S(1) x + ... + S(C) x^C) times the locator, modulo x^(C+1).
  std::memset(work, 0, element_bytes);
  // Place 0 is zero and the syndromes fill places 1..C, forming S(1)x + ... + S(C)x^C.
  std::memcpy(work + kLanes, acc, size_t{c} * element_bytes);
  k.ntt_forward(work, plan.product_log, c + 1);
  k.multiply(work, plan.locator_transform.data(), 1u << plan.product_log);
  k.ntt_inverse(work, plan.product_log);
  // Coefficient 0 receives the product's wrapped term, which is known to be 0, so it is cleared.
  std::memset(work, 0, element_bytes);
  // Coefficients R+1..C vanish unless the given words hold errors; with C <= R none exist, so 0.
  return c > r ? k.nonzero_lanes(work + size_t{r + 1} * kLanes, c - r) : 0;
}

void block_store(const block_plan& plan, const block_kernels& k, block_scratch& scratch,
                 const block_io& io, size_t word, size_t lanes) {
  const uint32_t r = plan.erasures, outputs = plan.outputs;
  if (outputs == 0) return;
  gf_elem* work = scratch.work.get();
  gf_elem* acc = scratch.accumulator.get();
  if (plan.chirp) {
    // The evaluator's first R + 1 coefficients, left in work by block_evaluate, are combined with
    // chirp_pre before the convolution.
    k.reverse_multiply(work, plan.chirp_pre.data(), r + 1);
    k.ntt_forward(work, plan.chirp_log, r + 1);
    k.multiply(work, plan.chirp_transform.data(), 1u << plan.chirp_log);
    k.ntt_inverse(work, plan.chirp_log);
    k.store_words(io.outputs, io.output_escapes, work, plan.output_index.data(),
                  plan.output_factors.data(), outputs, word, lanes);
  } else {
    const class_evaluation& ev = plan.evaluation;
    gf_elem* classes = scratch.classes.get();
    const size_t element_bytes = kLanes * sizeof(gf_elem);
    // member_input is the coefficient's index in work, because the class positions were 0..R.
    evaluate_classes(ev, k, classes, acc, outputs, [&](uint32_t first, uint32_t members) {
      for (uint32_t i = first; i < first + members; ++i)
        std::memcpy(classes + size_t{ev.member_at[i]} * kLanes,
                    work + size_t{ev.member_input[i]} * kLanes, element_bytes);
    });
    k.store_words(io.outputs, io.output_escapes, acc, plan.output_index.data(),
                  plan.output_factors.data(), outputs, word, lanes);
  }
}

void block_solve(const block_plan& plan, const block_kernels& k, block_scratch& scratch,
                 const block_io& io, size_t begin, size_t end) {
  if (plan.outputs == 0) return;
  for (size_t word = begin; word < end; word += kLanes) {
    // The last column may be partial; lanes caps it at end.
    const size_t lanes = std::min(kLanes, end - word);
    block_evaluate(plan, k, scratch, io, word, lanes);
    block_store(plan, k, scratch, io, word, lanes);
  }
}
