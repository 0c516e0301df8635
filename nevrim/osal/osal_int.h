// The library's OS abstraction: the host side of the drives' PCI information.
#pragma once

class COSALInt {
 public:
  virtual ~COSALInt() = default;
};
