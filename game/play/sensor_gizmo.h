#pragma once

class Sensor;

/// Draws one sensor's query with the gizmos, after running it: white when it found nothing,
/// red when it hit; black start and green end markers. The debug view's gizmo pass calls it
/// for every sensor in the scene, so each pass refreshes the sensor's Hit, info and hits.
/// The curved chain's end marker sits at the chain's end, or at the hit point after a hit.
void DrawSensorGizmo(Sensor& sensor);
