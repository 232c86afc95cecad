// GLSL ES 3.00 sources of the WebGL2 renderer: the cell program draws every
// cell of a pane as one instance of a unit quad; the overlay program fills
// plain rectangles (pane background, selection, cursor).
//
// Software GL sets up two triangles per cell and keeps three coefficients of
// every varying slot of each of them for the frame, so a cell reaches the
// fragment shader as one flat record: what its flags decide is worked out
// once per vertex, and the pixel's place in its cell comes from gl_FragCoord.

// Outside a rounded rectangle: past a corner's circle, measured from the
// corner's centre. A radius of 0 leaves the whole rectangle, which the
// viewport already clips to, so no branch is needed for square panes.
const PANE_MASK = `
uniform vec4 uMaskRect;
uniform float uMaskRadius;
bool outsideMask() {
  vec2 s = uMaskRect.zw * 0.5;
  vec2 q = gl_FragCoord.xy - (uMaskRect.xy + s);
  vec2 d = max(abs(q) - (s - vec2(uMaskRadius)), 0.0);
  return dot(d, d) > uMaskRadius * uMaskRadius;
}
`;

// What a cell's flags leave for the fragment shader to do.
const DRAW_BITS = `
const uint D_COLOR_GLYPH = 1u;
const uint D_FAINT = 2u;
const uint D_UNDERLINE = 4u;
const uint D_STRIKE = 8u;
const uint D_NO_GLYPH = 16u;
`;

const TO_CLIP = `
vec4 toClip(vec2 px) {
  vec2 c = (px / uViewportPx) * 2.0 - 1.0;
  return vec4(c.x, -c.y, 0.0, 1.0);
}
`;

export const CELL_VERTEX = `#version 300 es
precision highp float;
precision highp int;
precision highp sampler2D;
layout(location = 0) in vec2 aQuad;
layout(location = 1) in vec2 aCellPos;
layout(location = 2) in vec4 aUV;
layout(location = 3) in vec4 aFg;
layout(location = 4) in vec4 aBg;
layout(location = 5) in float aFlags;
uniform vec2 uViewportPx;
uniform vec2 uCellPx;
uniform vec2 uGridOriginPx;
uniform sampler2D uAtlas;
// One flat record per cell: foreground 0xRRGGBB with the drawing bits above
// it, background 0xRRGGBB, the glyph's top-left texel, the cell's top-left
// pixel in the pane.
flat out uvec4 vCell;
const int F_UNDERLINE = 4;
const int F_FAINT = 16;
const int F_STRIKE = 32;
const int F_SPACER_TAIL = 128;
const int F_COLOR_GLYPH = 256;
${DRAW_BITS}
${TO_CLIP}
uint rgb24(vec3 c) {
  uvec3 v = uvec3(round(c * 255.0));
  return (v.r << 16) | (v.g << 8) | v.b;
}
uint pair16(vec2 v) {
  uvec2 u = uvec2(round(v));
  return u.x | (u.y << 16);
}
void main() {
  vec2 origin = uGridOriginPx + aCellPos * uCellPx;
  gl_Position = toClip(origin + aQuad * uCellPx);
  int flags = int(aFlags);
  uint bits = 0u;
  if ((flags & F_SPACER_TAIL) != 0) {
    bits = D_NO_GLYPH;
  } else {
    if ((flags & F_COLOR_GLYPH) != 0) bits |= D_COLOR_GLYPH;
    if ((flags & F_FAINT) != 0) bits |= D_FAINT;
    if ((flags & F_UNDERLINE) != 0) bits |= D_UNDERLINE;
    if ((flags & F_STRIKE) != 0) bits |= D_STRIKE;
  }
  vCell = uvec4(
    rgb24(aFg.rgb) | (bits << 24),
    rgb24(aBg.rgb),
    pair16(aUV.xy * vec2(textureSize(uAtlas, 0))),
    pair16(origin));
}
`;

export const CELL_FRAGMENT = `#version 300 es
precision highp float;
precision highp int;
precision highp sampler2D;
uniform sampler2D uAtlas;
uniform vec2 uCellPx;
uniform float uUnderlineY;
uniform float uUnderlineH;
uniform float uStrikethroughY;
uniform float uStrikethroughH;
flat in uvec4 vCell;
out vec4 outColor;
${DRAW_BITS}
${PANE_MASK}
vec3 rgb(uint v) {
  return vec3(uvec3(v >> 16, v >> 8, v) & 255u) / 255.0;
}
vec2 unpair16(uint v) {
  return vec2(uvec2(v & 0xffffu, v >> 16));
}
bool inBand(float y, float from, float height) {
  return y >= from && y < from + height;
}
void main() {
  if (outsideMask()) discard;
  // The pixel inside its cell, y down, as the texel offset into the glyph's slot.
  vec2 pane = vec2(gl_FragCoord.x - uMaskRect.x, uMaskRect.y + uMaskRect.w - gl_FragCoord.y);
  vec2 local = pane - unpair16(vCell.w);
  uint bits = vCell.x >> 24;
  vec3 fg = rgb(vCell.x);
  vec3 bg = rgb(vCell.y);
  if ((bits & D_NO_GLYPH) != 0u) { outColor = vec4(bg, 1.0); return; }
  vec4 glyph = texelFetch(uAtlas, ivec2(unpair16(vCell.z) + floor(local)), 0);
  if ((bits & D_FAINT) != 0u) fg *= 0.6;
  vec3 paint = (bits & D_COLOR_GLYPH) != 0u ? glyph.rgb : fg;
  vec3 color = mix(bg, paint, glyph.a);
  float y = local.y / uCellPx.y;
  bool line = ((bits & D_UNDERLINE) != 0u && inBand(y, uUnderlineY, uUnderlineH))
    || ((bits & D_STRIKE) != 0u && inBand(y, uStrikethroughY, uStrikethroughH));
  outColor = vec4(line ? fg : color, 1.0);
}
`;

export const OVERLAY_VERTEX = `#version 300 es
precision highp float;
layout(location = 0) in vec2 aQuad;
uniform vec2 uViewportPx;
uniform vec2 uOriginPx;
uniform vec2 uSizePx;
out vec2 vLocal;
${TO_CLIP}
void main() {
  gl_Position = toClip(uOriginPx + aQuad * uSizePx);
  vLocal = aQuad;
}
`;

export const OVERLAY_FRAGMENT = `#version 300 es
precision highp float;
uniform vec4 uColor;
uniform int uStyle;
in vec2 vLocal;
out vec4 outColor;
${PANE_MASK}
void main() {
  if (outsideMask()) discard;
  if (uStyle == 3) {
    const float edge = 0.06;
    bool frame = vLocal.x < edge || vLocal.x > 1.0 - edge || vLocal.y < edge || vLocal.y > 1.0 - edge;
    if (!frame) discard;
  }
  outColor = uColor;
}
`;
