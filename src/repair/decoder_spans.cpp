/*
 * Maps the set's tables onto block_spans for the block decoders. span_builder first records which
 * file owns each slice and which slices are short tails. It then walks the source blocks, adding
 * read pieces from each file's data path and write pieces into its work file, and then the groups
 * of each recovery block read from the PAR handles. span_file_list adds each file once per list,
 * and both lists record the slice behind each span. decode_with_progress and report_decoder wrap
 * the decoder run and turn a failed block or span back into a message.
 */
#include "repair/decoder_spans.h"

#include <algorithm>
#include <new>
#include <string>

#include "coding/coding_run.h"
#include "common/console.h"
#include "common/progress.h"
#include "common/test_hook.h"
#include "repair/par_handles.h"
#include "repair/repair_paths.h"
#include "set/recovery_set.h"

namespace {

// Marks an unset index, a slice with no owner, and the slice of a recovery group.
constexpr int32_t kNone = -1;

// One list of span files with each file added once, on first use.
class span_file_list {
 public:
  // Every key starts unset; a key must be below count, because it is used as an index without a
  // check.
  span_file_list(block_spans& spans, size_t count) : spans_(spans), index_(count, kNone) {}

  template <typename Make>
  uint32_t index(size_t key, Make make) {
    if (index_[key] == kNone) {
      index_[key] = static_cast<int32_t>(spans_.files.size());
      spans_.files.push_back(make());
    }
    return static_cast<uint32_t>(index_[key]);
  }

 private:
  block_spans& spans_;
  std::vector<int32_t> index_;
};

class span_builder {
 public:
  span_builder(const recovery_set& set, par_handles& handles, decoder_use use, decoder_spans& out)
      : set_(set),
        handles_(handles),
        use_(use),
        out_(out),
        slice_size_(set.parameters.slice_size),
        owner_(set.slices.size(), kNone),
        sources_(out.sources, set.files.size()),
        destinations_(out.destinations, set.files.size()),
        recovery_files_(out.sources, handles.files.size()) {
    // A file owns ceil(size / slice_size) slices from first_slice on. For example, size 2500 with
    // slice_size 1000 gives 3. Files of size 0 or less own none, and slices past the table are not
    // marked.
    for (size_t f = 0; f < set.files.size(); ++f) {
      const file_entry& file = set.files[f];
      if (file.size <= 0) continue;
      const uint64_t count = (uint64_t(file.size) + slice_size_ - 1) / slice_size_;
      for (uint64_t i = 0; i < count && size_t(file.first_slice) + i < owner_.size(); ++i)
        owner_[size_t(file.first_slice) + i] = static_cast<int32_t>(f);
    }
    // s rises, so tails_ comes out sorted; packed_block's lower_bound relies on that order.
    for (size_t s = 0; s < set.slices.size(); ++s)
      if (set.slices[s].length < slice_size_) tails_.push_back(static_cast<int32_t>(s));
  }

  void build() {
    const set_parameters& parameters = set_.parameters;
    // Each source block is ended in both lists even when nothing was added, so block b stays at
    // position b in sources and destinations.
    for (size_t b = 0; b < size_t(parameters.source_count); ++b) {
      const block_entry& block = set_.blocks[b];
      if (block.first_slice >= 0 && size_t(block.first_slice) < set_.slices.size()) {
        // Blocks below full_slice_count are each one whole slice; the rest are packed from tail
        // slices.
        if (b < size_t(parameters.full_slice_count)) {
          full_slice_block(block);
        } else {
          packed_block(block);
        }
      }
      out_.sources.end_block();
      out_.destinations.end_block();
    }
    // A recovery number beyond the table still ends an empty block, so recovery block j stays at k
    // + j.
    for (size_t j = 0; j < size_t(parameters.recovery_count); ++j) {
      if (j < set_.recovery.size()) recovery_block(set_.recovery[j]);
      out_.sources.end_block();
    }
  }

 private:
  bool read(const block_entry& block) const {
    // Zero bytes: nothing to read.
    if (block.state.slice == slice_state{slice_how::zero}) return false;
    // Intact use reads only intact blocks; damaged use reads every block that is held.
    return use_ == decoder_use::intact ? block.state.intact() : block.state.held();
  }
  bool written(const slice_state& state, bool lost) const {
    // Intact use writes only what is lost; damaged use writes every slice except one in a complete
    // file.
    return use_ == decoder_use::intact ? lost : state != slice_state{slice_how::in_complete_file};
  }

  // A piece of slice s, from byte `from` of the slice on, at byte `at` of the block.
  void piece(int32_t s, uint32_t from, uint32_t at, uint32_t length, bool read, bool write) {
    const slice_entry& slice = set_.slices[size_t(s)];
    const int32_t owner = owner_[size_t(s)];
    // A slice with no owner or no place found adds no piece at all.
    if (owner == kNone || slice.found_at < 0) return;
    // found_at is the slice's place in its owner's file, so the piece lies `from` bytes further
    // on.
    const uint64_t offset = uint64_t(slice.found_at) + from;
    if (read) {
      // Reads come from the file's data_path and writes go to its work_path. Each list records
      // slice s per span so report_decoder can name it.
      const uint32_t file = sources_.index(size_t(owner), [&] {
        return span_file{data_path(set_, owner), nullptr};
      });
      out_.sources.add({file, offset, at, length, false});
      out_.source_slices.push_back(s);
    }
    if (write) {
      const uint32_t file = destinations_.index(size_t(owner), [&] {
        return span_file{work_path(set_, owner), nullptr};
      });
      out_.destinations.add({file, offset, at, length, false});
      out_.destination_slices.push_back(s);
    }
  }

  void full_slice_block(const block_entry& block) {
    // A full-slice block counts as lost unless it is intact, so damaged-but-held blocks are also
    // lost here.
    const bool lost = !block.state.intact();
    piece(block.first_slice, 0, 0, slice_size_, read(block), written(block.state.slice, lost));
  }

  // The rest of the first tail from the block's offset, then the following
  // tails until the block is full or the tails run out.
  void packed_block(const block_entry& block) {
    // For example, with slice_size 1000, offset 600 and tails of 900, 300 and 500 bytes, the
    // pieces are 300 bytes at 0, 300 at 300 and 400 at 600, and then the block is full.
    const bool read_it = read(block);
    auto tail = std::lower_bound(tails_.begin(), tails_.end(), block.first_slice);
    uint32_t at = 0;
    for (uint32_t from = uint32_t(block.offset); tail != tails_.end() && at < slice_size_;
         ++tail, from = 0) {
      const slice_entry& slice = set_.slices[size_t(*tail)];
      // Only the first tail can start past its end, since from is 0 after it, unless a tail has
      // length 0.
      if (from >= slice.length) break;
      const uint32_t length = std::min(slice.length - from, slice_size_ - at);
      // Tail pieces count as lost by the slice's availability, not by the block's state.
      const bool lost = !slice.state.available();
      piece(*tail, from, at, length, read_it, written(slice.state, lost));
      at += length;
    }
  }

  // Each group of the block after its replace value.
  void recovery_block(const recovery_entry& entry) {
    const bool used = use_ == decoder_use::intact ? entry.state.intact() : entry.state.held();
    if (!used) return;
    // A negative par_file is sent past the end of the array.
    const size_t par = entry.par_file >= 0 ? size_t(entry.par_file) : handles_.files.size();
    // A number outside the array has no handle: reading it fails with a message.
    const uint32_t file = par < handles_.files.size()
                              ? recovery_files_.index(par, [&] { return span_file{{}, &handles_.files[par]}; })
                              : missing_recovery_file();
    // Each group is 2 * replace_range bytes after 2 bytes in the PAR file. With replace_range 4,
    // group 2 is read at entry.offset + 2 * 10 + 2 = +22. The last group is cut to what remains of
    // the slice.
    const uint32_t group = 2 * uint32_t(set_.parameters.replace_range);
    for (uint32_t at = 0, g = 0; at < slice_size_; at += group, ++g) {
      const uint64_t offset = uint64_t(entry.offset) + uint64_t(g) * (group + 2) + 2;
      out_.sources.add({file, offset, at, std::min(group, slice_size_ - at), true});
      out_.source_slices.push_back(kNone);
    }
  }

  uint32_t missing_recovery_file() {
    // Each call appends a new empty file, so missing recovery files are never shared.
    out_.sources.files.push_back(span_file{});
    return static_cast<uint32_t>(out_.sources.files.size() - 1);
  }

  const recovery_set& set_;
  par_handles& handles_;
  decoder_use use_;
  decoder_spans& out_;
  uint32_t slice_size_;
  std::vector<int32_t> owner_;   // per slice: its input file
  std::vector<int32_t> tails_;   // the tail slices in order
  span_file_list sources_, destinations_, recovery_files_;
};

}  // namespace

run_status build_decoder_spans(const recovery_set& set, par_handles& handles, decoder_use use,
                               decoder_spans& out) {
  try {
    span_builder builder(set, handles, use, out);
    builder.build();
  } catch (const std::bad_alloc&) {
    // The printed size is an estimate, two spans per slice and source block, capped to fit %d.
    const uint64_t bytes = (uint64_t(set.slices.size()) + set.parameters.source_count) * sizeof(block_span) * 2;
    print("malloc, %d\n", static_cast<int>(std::min<uint64_t>(bytes, 0x7FFFFFFF)));
    return run_status::error;
  }
  return run_status::ok;
}

coding_status decode_with_progress(const std::function<coding_status(const coding_progress&)>& decode) {
  progress_start(0, "recover slice");
  // The decoder's callback stops the decode when pace.update returns anything but ok.
  progress_pace pace(true);   // the first call looks at the keys at once
  reach_step("decoding");
  const coding_status status =
      decode([&](int percent) { return pace.update(percent) != run_status::ok; });
  // The progress line is closed only on success.
  if (status.ok()) progress_end();
  return status;
}

run_status report_decoder(const coding_status& status, const decoder_spans& spans,
                          const set_parameters& parameters) {
  const uint32_t full = static_cast<uint32_t>(parameters.full_slice_count);
  const uint32_t k = static_cast<uint32_t>(parameters.source_count);
  const auto block_message = [&](const coding_status& failed) {
    const int block = static_cast<int>(failed.block);
    if (failed.fault == coding_fault::read_block) {
      // Blocks from k on are recovery blocks: with k 10, block 12 is reported as recovery slice 2.
      // replace_value picks the wording.
      if (failed.block >= k) {
        print(failed.replace_value ? "file_read_data, recovery slice %d\n" : "ReadFile, recovery slice %d\n",
              block - static_cast<int>(k));
      } else if (failed.block < full) {
        print("file_read_data, source block %d\n", block);
      } else {
        // Packed blocks name the tail slice of the failing span through source_slices, and
        // destination_slices for writes.
        print("file_read_data, input slice %d\n", spans.source_slices[failed.span]);
      }
    } else if (failed.fault == coding_fault::write_block) {
      if (failed.block < full) {
        print("file_write_data, source block %d\n", block);
      } else {
        print("file_write_data, input slice %d\n", spans.destination_slices[failed.span]);
      }
    }
  };
  // destinations is passed so that write faults are reported too.
  return report_coding_status(status, spans.sources, &spans.destinations, block_message);
}
