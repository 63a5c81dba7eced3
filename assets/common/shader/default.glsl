// The one shader of the batched renderer. Textures hold premultiplied colours;
// vertex colours and colorMultiply arrive with straight alpha and are
// premultiplied here. The colour leaves in the form the blend's source factor
// expects (colorForm): premultiplied for GL_ONE (GL_ONE, GL_ONE_MINUS_SRC_ALPHA
// and screen), straight for GL_SRC_ALPHA (additive, the light pass), and faded
// towards white by its alpha for GL_DST_COLOR (multiply), so that everything
// fades with its alpha whatever the blend.
// [vertexshader]
#version 330 core

layout(location = 0) in vec2 position;
layout(location = 1) in vec2 uv;
layout(location = 2) in vec4 color;

uniform mat4 model;
uniform mat4 view;
uniform mat4 projection;
uniform float depth;

out vec2 vertexUv;
out vec4 vertexColor;

void main() {
  vertexUv = uv;
  // Premultiplied before interpolation: a fade towards alpha 0 fades the colour too.
  vertexColor = vec4(color.rgb * color.a, color.a);
  gl_Position = projection * view * model * vec4(position, depth, 1.0);
}

// [fragmentshader]
#version 330 core

in vec2 vertexUv;
in vec4 vertexColor;

uniform sampler2D diffuse_sampler;
// Covers the whole framebuffer, so it is looked up by the fragment's position.
uniform sampler2D light_sampler;
uniform vec4 colorMultiply;
// Alpha is the overlay's strength.
uniform vec4 colorOverlay;
uniform float lightInfluence;
// 0 premultiplied, 1 straight, 2 premultiplied over white.
uniform int colorForm;

out vec4 fragmentColor;

void main() {
  vec4 multiply = vec4(colorMultiply.rgb * colorMultiply.a, colorMultiply.a);
  vec4 base = texture(diffuse_sampler, vertexUv) * vertexColor * multiply;
  vec3 rgb = mix(base.rgb, colorOverlay.rgb * base.a, colorOverlay.a);
  vec2 lightUv = gl_FragCoord.xy / vec2(textureSize(light_sampler, 0));
  vec3 light = texture(light_sampler, lightUv).rgb;
  rgb *= mix(vec3(1.0), light, lightInfluence);
  if (colorForm == 1) {
    rgb = base.a > 0.0 ? rgb / base.a : vec3(0.0);
  } else if (colorForm == 2) {
    rgb += vec3(1.0 - base.a);
  }
  fragmentColor = vec4(rgb, base.a);
}
