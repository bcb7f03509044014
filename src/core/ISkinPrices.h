#pragma once
// The skins as the remote values reach them (`SkinManager` provides it): re-read the prices
// once the remote values are in.
class ISkinPrices {
  public:
    virtual ~ISkinPrices() = default;
    virtual void UpdatePrice() {}
};
