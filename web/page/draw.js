// SPDX-License-Identifier: GPL-3.0-or-later
// A level window's scene on a canvas, drawn as the desktop's window draws it: twips to CSS
// pixels at 15 to one, the objects bottom to top in the order the game gives them, pictures
// opaque and at their own size unless stretched, their double-size companions where the screen
// has two device pixels or more to the CSS pixel.

// The rules let positions run off without bound (a hero falling for ever): far out is drawn
// nowhere.
const kFarTwips = 1e6;
const kSwordThickness = 5;

function near(v) {
  return typeof v === 'number' && Number.isFinite(v) && Math.abs(v) <= kFarTwips;
}

// As C's lround: halves away from zero.
function pixels(twips, perPixel) {
  const v = twips / perPixel;
  return Math.sign(v) * Math.round(Math.abs(v));
}

function pixelRect(box, perPixel) {
  if (!box.every(near)) {
    return null;
  }
  const [l, t, w, h] = box;
  const left = pixels(l, perPixel);
  const top = pixels(t, perPixel);
  return [left, top, pixels(l + w, perPixel) - left, pixels(t + h, perPixel) - top];
}

let hatch = null;
// The classic "downward diagonal" hatch: lines rising from bottom left to top right, every
// 8 pixels, on the window's grid.
function hatchPattern(ctx) {
  if (!hatch) {
    const tile = document.createElement('canvas');
    tile.width = tile.height = 8;
    const t = tile.getContext('2d');
    t.fillStyle = '#000';
    for (let x = 0; x < 8; ++x) {
      t.fillRect(x, 7 - x, 1, 1);
    }
    hatch = tile;
  }
  return ctx.createPattern(hatch, 'repeat');
}

// pictures(name) gives {normal, dense} images (dense may be null) or null.
export function drawScene(ctx, level, pictures, dense, perPixel) {
  ctx.fillStyle = '#fff';
  ctx.fillRect(0, 0, ctx.canvas.width, ctx.canvas.height);
  for (const item of level.draw) {
    if (item.kind === 'image') {
      const image = item.image;
      const picture = pictures(image.picture);
      const box = pixelRect(image.box, perPixel);
      if (!picture || !box) {
        continue;
      }
      const size = image.stretch ? [box[2], box[3]]
                                 : [picture.normal.naturalWidth, picture.normal.naturalHeight];
      const source = dense && picture.dense ? picture.dense : picture.normal;
      ctx.drawImage(source, box[0], box[1], size[0], size[1]);
    } else if (item.kind === 'platform') {
      const box = pixelRect(item.box, perPixel);
      if (box && box[2] > 0 && box[3] > 0) {
        ctx.fillStyle = '#000';
        ctx.fillRect(...box);
      }
    } else if (item.kind === 'shape7') {
      const box = pixelRect(item.box, perPixel);
      if (box && box[2] > 0 && box[3] > 0) {
        ctx.fillStyle = hatchPattern(ctx);
        ctx.fillRect(...box);
        ctx.save();
        ctx.strokeStyle = '#000';
        ctx.lineWidth = 1;
        ctx.setLineDash([4, 2]);
        ctx.strokeRect(box[0] + 0.5, box[1] + 0.5, box[2] - 1, box[3] - 1);
        ctx.restore();
      }
    } else if (item.kind === 'sword' && item.line.every(near)) {
      const [x1, y1, x2, y2] = item.line;
      ctx.save();
      ctx.strokeStyle = '#000';
      ctx.lineWidth = kSwordThickness;
      ctx.lineCap = 'round';
      ctx.lineJoin = 'round';
      ctx.beginPath();
      ctx.moveTo(x1 / perPixel, y1 / perPixel);
      ctx.lineTo(x2 / perPixel, y2 / perPixel);
      ctx.stroke();
      ctx.restore();
    }
  }
}
