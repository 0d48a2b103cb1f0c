#pragma once
// The polymorphic base of the post effects. It holds no parameters; each effect keeps its
// own on/off switch (m_bActive) and parameters.

class fxPostProcessBase {
public:
  virtual ~fxPostProcessBase() = default;

  // Restores the effect's parameter defaults (never its on/off switch).
  virtual void ResetParameters() {}
  // Takes the effect's shader and builds its quad; effects without a quad return false.
  virtual bool Create(int iQuadSize, int iDescType) {
    (void)iQuadSize;
    (void)iDescType;
    return false;
  }
  // Draws the effect's quad into the bound target; a no-op where the chain draws it.
  virtual void Render() {}
};
