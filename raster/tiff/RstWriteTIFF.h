// Writing one link of a pipeline as one TIFF page. create chooses the page
// writer from the link and the option: uncompressed strips
// (RstWriteTIFFRaw), lines encoded per strip (RstEncodeAndWriteTIFF), or
// coded data copied per strip (RstWriteTIFFCode), or a registered page writer
// from above this library (mixed raster content pages). Given a bare storage the
// writer makes a file of one page; given a multi-page manager it writes the
// manager's next page.
//
// Calling order: create (which already writes the image file header and the
// IFD), write until it returns 0, end once. The caller must not touch the
// storage in between. After write returned 0 the writer's status() is 1 for
// a complete page and the failing code otherwise; a page that was not
// completed is taken back out of a multi-page file's chain when the writer
// ends. Writers never own, close or delete the storage or the manager.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "raster/core/OutputStorage.h"
#include "raster/core/RstCreateGuard.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstNodeHolder.h"
#include "raster/core/RstWrite.h"
#include "raster/tiff/RstWriteTIFFMultiPageManager.h"
#include "raster/tiff/RstWriteTIFFOption.h"

class RstWriteTIFFBase;

class RstWriteTIFF {
 public:
  // The initiated writer, or null (reported). The option may be null (200
  // dpi, uncompressed). A successful create owns the link chain.
  static RstWrite* create(RstRead* link, OutputStorage* storage, const RstWriteTIFFOption* option);
  static RstWrite* create(RstRead* link, RstWriteTIFFMultiPageManager* manager,
                          const RstWriteTIFFOption* option);

  // The writers' initiate: makes a one-page manager when there is none,
  // applies the NewSubfileType rule and writes the header.
  static bool initialize(RstWriteTIFFBase& writer);
  // Writes the image file header (first page of a file only), chains the
  // page and writes its IFD; the bytes written, 0 on failure.
  static int64_t write_header(RstWriteTIFFBase& writer);

  // Checks an option against what the writers support: code 1 and true, or
  // the code and false, with "RstWriteTIFF::valid_option() - " and the reason
  // appended to `message` when one is given.
  static bool valid_option(const RstWriteTIFFOption& option, int& code, std::string* message);

  // The writer's own option for a link: the given option's fields (or 200
  // dpi uncompressed) with the link's size, samples, colour map and
  // photometric interpretation. A link or option the writers cannot write is
  // reported.
  static RstWriteTIFFOption link_option(const RstWriteTIFFOption* option,
                                        const RstHeader& link_header);
  // link_option of a copy whose strip byte counts are emptied, so that a new
  // page's counts are always computed afresh.
  static RstWriteTIFFOption page_option(const RstWriteTIFFOption* option,
                                        const RstHeader& link_header);

  // A page writer that lives above this library: create hands it the pages it
  // takes, with the caller's link, target and option, and returns its writer.
  struct PageWriterMaker {
    RstWrite* (*to_storage)(RstRead* link, OutputStorage* storage,
                            const RstWriteTIFFOption* option);
    RstWrite* (*to_manager)(RstRead* link, RstWriteTIFFMultiPageManager* manager,
                            const RstWriteTIFFOption* option);
  };
  // Registers the writer of mixed raster content pages (options that are an
  // MRC mask layer); null takes it back. The maker must outlive every create.
  // Until one is registered such pages are refused (-50).
  static void register_mrc_writer(const PageWriterMaker* maker);

  static bool valid_target(RstRead* link, OutputStorage* storage);
  static bool valid_target(RstRead* link, RstWriteTIFFMultiPageManager* manager);

  // Where a writer writes: a bare storage, or a manager's file.
  struct Target {
    OutputStorage* storage = nullptr;
    RstWriteTIFFMultiPageManager* manager = nullptr;

    bool valid(RstRead* link) const;
    // The storage written into.
    OutputStorage* output() const;
    // The byte order of the page: the manager's, or the option's.
    int byte_order(const RstWriteTIFFOption& prepared) const;
  };

  // link_option and page_option that also say whether the option can be
  // used: false when the link or the option was refused (reported).
  static bool prepare_link_option(const RstWriteTIFFOption* option, const RstHeader& link_header,
                                  RstWriteTIFFOption& prepared);
  static bool prepare_page_option(const RstWriteTIFFOption* option, const RstHeader& link_header,
                                  RstWriteTIFFOption& prepared);

  // The node-building steps the writers share: the strip view over `link`
  // cut by the first strip, the node, and the create end. `made` holds a node
  // the create put in front of the caller's link, if any; once the view
  // stands over it, ending the view ends it, so the holder lets it go.
  // `extra` goes to the node's constructor after the common arguments.
  template <class Node, class... Extra>
  static Node* build(RstCreateGuard& guard, RstRead* link, const Target& target,
                     RstWriteTIFFOption& prepared, bool coded,
                     RstNodeHolder<RstRead>* made = nullptr, Extra&&... extra);

 private:
  static RstWrite* choose(RstRead* link, const Target& target, const RstWriteTIFFOption* option);

  static std::atomic<const PageWriterMaker*> mrc_writer_;
};
