// The role icons of the rack tiles, drawn as vector shapes in the current colour.
#include "editor/TileIcons.h"

#include <cmath>

namespace trvui
{
namespace
{
// Turns a role into a small picture built from lines, arcs and filled shapes. Positions are
// offsets from the centre of the area, in fractions of its width and height, so an icon follows
// the tile's size while its line widths stay fixed in pixels. No colour is set here: the caller
// sets it first, which lets one drawing serve the normal, muted and flashing states.
constexpr float kPi = juce::MathConstants<float>::pi;
constexpr float kOutline = 1.6f;

void strokeCurve (juce::Graphics& g, const juce::Path& p)
{
    g.strokePath (p, juce::PathStrokeType (kOutline, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// Angles are in radians, clockwise from the top of the ellipse, so a range around 0 gives a dome
// and one around pi gives a bowl.
juce::Path arc (float cx, float cy, float rx, float ry, float from, float to)
{
    juce::Path p;
    p.addCentredArc (cx, cy, rx, ry, 0.0f, from, to, true);
    return p;
}

void circleOutline (juce::Graphics& g, float cx, float cy, float diameter)
{
    g.drawEllipse (cx - diameter / 2.0f, cy - diameter / 2.0f, diameter, diameter, kOutline);
}
} // namespace

void drawRoleIcon (juce::Graphics& g, trv::Cat role, juce::Rectangle<float> area)
{
    const float w = area.getWidth();
    const float h = area.getHeight();
    const float cx = area.getCentreX();
    const float cy = area.getCentreY();

    switch (role)
    {
        case trv::Cat::Kick:
            // Both circles are sized from the height alone, which keeps them round in a wide area:
            // at a height of 28 the ring is about 24 across and the dot 8.4.
            circleOutline (g, cx, cy, 0.86f * h);
            g.fillEllipse (cx - 0.15f * h, cy - 0.15f * h, 0.3f * h, 0.3f * h);
            break;
        case trv::Cat::Snare:
            g.drawRoundedRectangle (cx - 0.31f * w, cy - 0.25f * h, 0.62f * w, 0.5f * h, 3.0f, kOutline);
            // Each wire leans right by 0.06 of the width. The last one ends at 0.278 of the width
            // from the centre, still inside the drum's edge at 0.31.
            for (int i = 0; i < 4; ++i)
                g.drawLine (cx - 0.22f * w + 0.146f * w * i, cy - 0.25f * h,
                            cx - 0.16f * w + 0.146f * w * i, cy + 0.25f * h, 1.1f);
            break;
        case trv::Cat::Hat:
        {
            // The two arcs bulge away from each other. Each starts its own sub-path, otherwise a
            // line would join the upper one to the lower.
            juce::Path p;
            p.addCentredArc (cx, cy - 0.16f * h, 0.32f * w, 0.18f * h, 0.0f, -1.2f, 1.2f, true);
            p.addCentredArc (cx, cy + 0.2f * h, 0.32f * w, 0.18f * h, 0.0f, kPi - 1.2f, kPi + 1.2f, true);
            strokeCurve (g, p);
            g.drawLine (cx, cy - 0.42f * h, cx, cy + 0.42f * h, 1.3f);
            break;
        }
        case trv::Cat::Cymbal:
            strokeCurve (g, arc (cx, cy + 0.05f * h, 0.36f * w, 0.25f * h, -1.25f, 1.25f));
            // The stand starts at the top of the arc: 0.05 down minus the 0.25 radius is 0.2 of
            // the height above the centre.
            g.drawLine (cx, cy - 0.2f * h, cx, cy + 0.42f * h, 1.3f);
            g.fillEllipse (cx - 2.0f, cy - 0.22f * h - 2.0f, 4.0f, 4.0f);
            break;
        case trv::Cat::Tom:
            g.drawEllipse (cx - 0.26f * w, cy - 0.36f * h, 0.52f * w, 0.26f * h, kOutline);
            // The sides start level with the centre of the top ellipse, 0.36 - 0.13 = 0.23 above
            // the middle, where it is widest. The arc below runs from right through bottom to left
            // and meets their lower ends.
            g.drawLine (cx - 0.26f * w, cy - 0.23f * h, cx - 0.26f * w, cy + 0.22f * h, kOutline);
            g.drawLine (cx + 0.26f * w, cy - 0.23f * h, cx + 0.26f * w, cy + 0.22f * h, kOutline);
            strokeCurve (g, arc (cx, cy + 0.22f * h, 0.26f * w, 0.13f * h, kPi / 2.0f, 3.0f * kPi / 2.0f));
            break;
        case trv::Cat::Clap:
            // Three rays fan out at about 29 degrees left, straight up and 29 degrees right. Both
            // axes use the height so that the angles hold in an area that is not square.
            for (const float a : { -0.5f, 0.0f, 0.5f })
                g.drawLine (cx + 0.18f * h * std::sin (a), cy - 0.18f * h * std::cos (a),
                            cx + 0.44f * h * std::sin (a), cy - 0.44f * h * std::cos (a), 1.8f);
            g.drawRoundedRectangle (cx - 0.18f * w, cy + 0.05f * h, 0.36f * w, 0.3f * h, 3.0f, kOutline);
            break;
        case trv::Cat::Bass:
        {
            juce::Path p;
            p.startNewSubPath (cx - 0.36f * w, cy);
            // One full sine cycle in 24 straight pieces. Screen y grows downwards, so the negative
            // angle makes the wave rise first: at i = 6 it is 0.34 of the height above the centre.
            for (int i = 1; i <= 24; ++i)
                p.lineTo (cx - 0.36f * w + 0.72f * w * static_cast<float> (i) / 24.0f,
                          cy + 0.34f * h * std::sin (-2.0f * kPi * static_cast<float> (i) / 24.0f));
            strokeCurve (g, p);
            break;
        }
        case trv::Cat::Chord:
            for (int i = 0; i < 4; ++i)
                g.drawRoundedRectangle (cx - 0.34f * w + 0.17f * w * i, cy - 0.32f * h, 0.15f * w, 0.64f * h, 1.5f, 1.3f);
            // The two short filled keys are centred on the gaps after the first and third long
            // keys, at -0.18 and 0.16 of the width; the middle gap stays open.
            g.fillRect (cx - 0.225f * w, cy - 0.32f * h, 0.09f * w, 0.36f * h);
            g.fillRect (cx + 0.115f * w, cy - 0.32f * h, 0.09f * w, 0.36f * h);
            break;
        case trv::Cat::Sample:
        {
            static constexpr float heights[] = { 0.2f, 0.5f, 0.9f, 0.6f, 0.35f, 0.7f, 0.45f, 0.25f, 0.12f };
            // The count must match heights. The nine bars run from -0.34 to 0.34 of the width, and
            // the tallest, 0.9, spans 0.72 of the height.
            for (int i = 0; i < 9; ++i)
            {
                const float x = cx - 0.34f * w + 0.085f * w * i;
                g.drawLine (x, cy - 0.4f * heights[i] * h, x, cy + 0.4f * heights[i] * h, kOutline);
            }
            break;
        }
        case trv::Cat::Input:
        {
            circleOutline (g, cx, cy, 0.7f * h);
            juce::Path p;
            p.addTriangle (cx - 0.12f * h, cy - 0.16f * h, cx + 0.18f * h, cy, cx - 0.12f * h, cy + 0.16f * h);
            g.fillPath (p);
            break;
        }
        case trv::Cat::Perc:
        default:
            g.drawRoundedRectangle (cx - 0.28f * w, cy - 0.05f * h, 0.56f * w, 0.34f * h, 3.0f, kOutline);
            g.drawLine (cx - 0.1f * w, cy - 0.4f * h, cx + 0.16f * w, cy - 0.08f * h, 1.8f);
            break;
    }
}
} // namespace trvui
