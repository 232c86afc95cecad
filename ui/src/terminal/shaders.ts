// GLSL ES 3.00 sources of the WebGL2 renderer: the cell program draws every
// cell of a pane as one instance of a unit quad; the overlay program fills
// plain rectangles (pane background, selection, cursor).

const PANE_MASK = `
uniform vec4 uMaskRect;
uniform float uMaskRadius;
bool outsideMask() {
  if (uMaskRadius <= 0.0) return false;
  vec2 s = uMaskRect.zw * 0.5;
  vec2 q = gl_FragCoord.xy - (uMaskRect.xy + s);
  vec2 d = abs(q) - (s - vec2(uMaskRadius));
  float dist = length(max(d, 0.0)) + min(max(d.x, d.y), 0.0) - uMaskRadius;
  return dist > 0.0;
}
`;

const TO_CLIP = `
vec4 toClip(vec2 px) {
  vec2 c = (px / uViewportPx) * 2.0 - 1.0;
  return vec4(c.x, -c.y, 0.0, 1.0);
}
`;

export const CELL_VERTEX = `#version 300 es
precision highp float;
layout(location = 0) in vec2 aQuad;
layout(location = 1) in vec2 aCellPos;
layout(location = 2) in vec4 aUV;
layout(location = 3) in vec4 aFg;
layout(location = 4) in vec4 aBg;
layout(location = 5) in float aFlags;
uniform vec2 uViewportPx;
uniform vec2 uCellPx;
uniform vec2 uGridOriginPx;
out vec2 vUV;
out vec4 vFg;
out vec4 vBg;
out float vFlags;
out vec2 vLocal;
${TO_CLIP}
void main() {
  vec2 origin = uGridOriginPx + aCellPos * uCellPx;
  gl_Position = toClip(origin + aQuad * uCellPx);
  vUV = mix(aUV.xy, aUV.zw, aQuad);
  vFg = aFg;
  vBg = aBg;
  vFlags = aFlags;
  vLocal = aQuad;
}
`;

export const CELL_FRAGMENT = `#version 300 es
precision highp float;
uniform sampler2D uAtlas;
uniform float uUnderlineY;
uniform float uUnderlineH;
uniform float uStrikethroughY;
uniform float uStrikethroughH;
in vec2 vUV;
in vec4 vFg;
in vec4 vBg;
in float vFlags;
in vec2 vLocal;
out vec4 outColor;
const float F_BOLD = 1.0;
const float F_ITALIC = 2.0;
const float F_UNDERLINE = 4.0;
const float F_INVERSE = 8.0;
const float F_FAINT = 16.0;
const float F_STRIKE = 32.0;
const float F_SPACER_TAIL = 128.0;
const float F_COLOR_GLYPH = 256.0;
bool hasFlag(float bit) { return mod(floor(vFlags / bit), 2.0) >= 1.0; }
${PANE_MASK}
void main() {
  if (outsideMask()) discard;
  if (hasFlag(F_SPACER_TAIL)) { outColor = vec4(vBg.rgb, 1.0); return; }
  vec4 glyph = texture(uAtlas, vUV);
  vec3 fg = vFg.rgb;
  if (hasFlag(F_FAINT)) fg *= 0.6;
  vec3 paint = hasFlag(F_COLOR_GLYPH) ? glyph.rgb : fg;
  vec3 color = mix(vBg.rgb, paint, glyph.a);
  if (hasFlag(F_UNDERLINE) && vLocal.y >= uUnderlineY && vLocal.y < uUnderlineY + uUnderlineH) color = fg;
  if (hasFlag(F_STRIKE) && vLocal.y >= uStrikethroughY && vLocal.y < uStrikethroughY + uStrikethroughH) color = fg;
  outColor = vec4(color, 1.0);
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
